// Functions that ask the screen device, the font list and the media players: the screen's
// rectangles, location, depth, colours, type, name and vendor, the colour names, the installed
// fonts with their sizes, styles and language, the sound and movies being played and the media
// library's version, effects, recording compressors and input level.
#pragma once

#include "function.h"

// colorNames: the names of the colour-name table, one a line.
class KXColorNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// fontLanguage(font): the language of the font's character set.
class KXFontLanguage : public KXFunction
{
  public:
    ~KXFontLanguage() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *fontname = nullptr; // owned
};

// fontNames([type]): the installed font families, one a line.
class KXFontNames : public KXFunction
{
  public:
    ~KXFontNames() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *type = nullptr; // owned; null without the argument
};

// fontSizes(font): the sizes of the font, one a line.
class KXFontSizes : public KXFunction
{
  public:
    ~KXFontSizes() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *fontname = nullptr; // owned
};

// fontStyles(font, size): the styles of the font, one a line.
class KXFontStyles : public KXFunction
{
  public:
    ~KXFontStyles() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *fontname = nullptr; // owned
    KXExpression *fontsize = nullptr; // owned
};

// movie (movies): the players opened by the play command, one a line, or "done".
class KXMovie : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// qtEffects: the media library's visual effects, one a line.
class KXQTEffects : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// qtVersion: the media library's version, "0.0" when it is not available.
class KXQTVersion : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// recordCompressionTypes: the sound compressors for recording, "name,code" one a line.
class KXRecordCompressionTypes : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// recordLoudness: the input level while recording, 0 to 100.
class KXRecordLoudness : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenColors: 2 to the power of the screen depth.
class KXScreenColors : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenDepth: the screen depth in bits.
class KXScreenDepth : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenLoc: the centre of the main display.
class KXScreenLoc : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenName: the display's name.
class KXScreenName : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenRect (plural flag false) and screenRects (true).
class KXScreenRect : public KXFunction
{
  public:
    KXScreenRect() = default;
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    explicit KXScreenRect(bool all) : plural(all) {}

  private:
    const bool plural = false;
};

class KXScreenRects : public KXScreenRect
{
  public:
    KXScreenRects() : KXScreenRect(true) {}
};

// screenType: the name of the screen's visual class.
class KXScreenType : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// screenVendor: the window system's vendor text.
class KXScreenVendor : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// sound: the audio clip being played, or "done".
class KXSound : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
