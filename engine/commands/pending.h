// Commands and functions whose own classes are not built yet. Each has its class now, so that the statement
// factory gives every command word a node: the statement reads itself up to the end of its line
// (or up to an "else" on the same line), and running it fails as the base statement does. A
// command's entry leaves this list when its real class arrives.
#pragma once

#include "expression.h"
#include "keywords.h"
#include "statement.h"

// The pending commands: class and statement number.
#define KX_PENDING_COMMANDS(X)                                                                               \
    X(KXAccept, S_ACCEPT)                                                                                    \
    X(KXAdd, S_ADD)                                                                                          \
    X(KXAnswer, S_ANSWER)                                                                                    \
    X(KXAsk, S_ASK)                                                                                          \
    X(KXBeep, S_BEEP)                                                                                        \
    X(KXBreakPoint, S_BREAKPOINT)                                                                            \
    X(KXCall, S_CALL)                                                                                        \
    X(KXCancel, S_CANCEL)                                                                                    \
    X(KXChoose, S_CHOOSE)                                                                                    \
    X(KXClickCmd, S_CLICK)                                                                                   \
    X(KXClone, S_CLONE)                                                                                      \
    X(KXClose, S_CLOSE)                                                                                      \
    X(KXCombine, S_COMBINE)                                                                                  \
    X(KXCompact, S_COMPACT)                                                                                  \
    X(KXConvert, S_CONVERT)                                                                                  \
    X(KXCopyCmd, S_COPY)                                                                                     \
    X(KXCreate, S_CREATE)                                                                                    \
    X(KXCrop, S_CROP)                                                                                        \
    X(KXCutCmd, S_CUT)                                                                                       \
    X(KXCipherDecrypt, S_DECRYPT)                                                                            \
    X(KXDefine, S_DEFINE)                                                                                    \
    X(KXDelete, S_DELETE)                                                                                    \
    X(KXDisable, S_DISABLE)                                                                                  \
    X(KXDispatchCmd, S_DISPATCH)                                                                             \
    X(KXDivide, S_DIVIDE)                                                                                    \
    X(KXDoMenu, S_DOMENU)                                                                                    \
    X(KXDrag, S_DRAG)                                                                                        \
    X(KXDrawer, S_DRAWER)                                                                                    \
    X(KXEdit, S_EDIT)                                                                                        \
    X(KXEnable, S_ENABLE)                                                                                    \
    X(KXCipherEncrypt, S_ENCRYPT)                                                                            \
    X(KXExport, S_EXPORT)                                                                                    \
    X(KXFilter, S_FILTER)                                                                                    \
    X(KXFind, S_FIND)                                                                                        \
    X(KXFlip, S_FLIP)                                                                                        \
    X(KXFocus, S_FOCUS)                                                                                      \
    X(KXGo, S_GO)                                                                                            \
    X(KXGrab, S_GRAB)                                                                                        \
    X(KXMakeGroup, S_GROUP)                                                                                  \
    X(KXHide, S_HIDE)                                                                                        \
    X(KXHilite, S_HILITE)                                                                                    \
    X(KXImport, S_IMPORT)                                                                                    \
    X(KXInsert, S_INSERT)                                                                                    \
    X(KXArrayIntersect, S_INTERSECT)                                                                         \
    X(KXKill, S_KILL)                                                                                        \
    X(KXLaunch, S_LAUNCH)                                                                                    \
    X(KXLibrary, S_LIBRARY)                                                                                  \
    X(KXLoad, S_LOAD)                                                                                        \
    X(KXLock, S_LOCK)                                                                                        \
    X(KXMarkCommand, S_MARK)                                                                                 \
    X(KXModal, S_MODAL)                                                                                      \
    X(KXModeless, S_MODELESS)                                                                                \
    X(KXMove, S_MOVE)                                                                                        \
    X(KXMultiply, S_MULTIPLY)                                                                                \
    X(KXOpen, S_OPEN)                                                                                        \
    X(KXOption, S_OPTION)                                                                                    \
    X(KXPalette, S_PALETTE)                                                                                  \
    X(KXPasteCmd, S_PASTE)                                                                                   \
    X(KXPlace, S_PLACE)                                                                                      \
    X(KXPlay, S_PLAY)                                                                                        \
    X(KXPop, S_POP)                                                                                          \
    X(KXPopup, S_POPUP)                                                                                      \
    X(KXPost, S_POST)                                                                                        \
    X(KXPrepare, S_PREPARE)                                                                                  \
    X(KXPrint, S_PRINT)                                                                                      \
    X(KXPulldown, S_PULLDOWN)                                                                                \
    X(KXPush, S_PUSH)                                                                                        \
    X(KXRead, S_READ)                                                                                        \
    X(KXRecord, S_RECORD)                                                                                    \
    X(KXRedo, S_REDO)                                                                                        \
    X(KXRemove, S_REMOVE)                                                                                    \
    X(KXRename, S_RENAME)                                                                                    \
    X(KXReplace, S_REPLACE)                                                                                  \
    X(KXReply, S_REPLY)                                                                                      \
    X(KXRequest, S_REQUEST)                                                                                  \
    X(KXReset, S_RESET)                                                                                      \
    X(KXRevert, S_REVERT)                                                                                    \
    X(KXRotate, S_ROTATE)                                                                                    \
    X(KXRsaDecrypt, S_RSADECRYPT)                                                                            \
    X(KXRsaEncrypt, S_RSAENCRYPT)                                                                            \
    X(KXRsaSign, S_RSASIGN)                                                                                  \
    X(KXRsaVerify, S_RSAVERIFY)                                                                              \
    X(KXSave, S_SAVE)                                                                                        \
    X(KXSeek, S_SEEK)                                                                                        \
    X(KXSelect, S_SELECT)                                                                                    \
    X(KXSend, S_SEND)                                                                                        \
    X(KXSheet, S_SHEET)                                                                                      \
    X(KXShow, S_SHOW)                                                                                        \
    X(KXSort, S_SORT)                                                                                        \
    X(KXSplit, S_SPLIT)                                                                                      \
    X(KXStart, S_START)                                                                                      \
    X(KXStop, S_STOP)                                                                                        \
    X(KXSubtract, S_SUBTRACT)                                                                                \
    X(KXTopLevel, S_TOPLEVEL)                                                                                \
    X(KXType, S_TYPE)                                                                                        \
    X(KXUndefine, S_UNDEFINE)                                                                                \
    X(KXUndoCmd, S_UNDO)                                                                                     \
    X(KXUngroup, S_UNGROUP)                                                                                  \
    X(KXUnhilite, S_UNHILITE)                                                                                \
    X(KXArrayUnion, S_UNION)                                                                                 \
    X(KXUnload, S_UNLOAD)                                                                                    \
    X(KXUnlock, S_UNLOCK)                                                                                    \
    X(KXUnmark, S_UNMARK)                                                                                    \
    X(KXVisualEffect, S_VISUAL)                                                                              \
    X(KXWait, S_WAIT)                                                                                        \
    X(KXWrite, S_WRITE)

class KXPendingCommand : public KXStatement
{
  public:
    explicit KXPendingCommand(Statements n) : number(n) {}

    // Records the position and passes over the rest of the statement: PS_NORMAL, or PS_ERROR
    // when the lexer fails.
    Parse_stat parse(KXScriptPoint &sp) override;
    Statements getnumber() const { return number; }

  private:
    const Statements number;
};

#define KX_DECLARE_PENDING_COMMAND(cls, num)                                                                 \
    class cls : public KXPendingCommand                                                                      \
    {                                                                                                        \
      public:                                                                                                \
        cls() : KXPendingCommand(num) {}                                                                     \
    };
KX_PENDING_COMMANDS(KX_DECLARE_PENDING_COMMAND)
#undef KX_DECLARE_PENDING_COMMAND

// The pending functions: class and Functions number (screenRect and screenRects share the
// existing KXScreenRect).
#define KX_PENDING_FUNCTIONS(X)                                                                              \
    X(KXAbs, 1)                                                                                              \
    X(KXAcos, 2)                                                                                             \
    X(KXAliasReference, 3)                                                                                   \
    X(KXAlternateLanguages, 4)                                                                               \
    X(KXAnnuity, 5)                                                                                          \
    X(KXAsin, 6)                                                                                             \
    X(KXAtan, 7)                                                                                             \
    X(KXAtan2, 8)                                                                                            \
    X(KXAverage, 9)                                                                                          \
    X(KXBackScripts, 10)                                                                                     \
    X(KXBaseConvert, 11)                                                                                     \
    X(KXBase64Decode, 12)                                                                                    \
    X(KXBase64Encode, 13)                                                                                    \
    X(KXBinaryDecode, 14)                                                                                    \
    X(KXBinaryEncode, 15)                                                                                    \
    X(KXBuildNumber, 16)                                                                                     \
    X(KXCachedUrls, 17)                                                                                      \
    X(KXCapsLockKey, 18)                                                                                     \
    X(KXByteToNum, 19)                                                                                       \
    X(KXCharToNum, 20)                                                                                       \
    X(KXCipherNames, 21)                                                                                     \
    X(KXClickChar, 22)                                                                                       \
    X(KXClickCharChunk, 23)                                                                                  \
    X(KXClickChunk, 24)                                                                                      \
    X(KXClickField, 25)                                                                                      \
    X(KXClickH, 26)                                                                                          \
    X(KXClickLine, 27)                                                                                       \
    X(KXClickLoc, 28)                                                                                        \
    X(KXClickStack, 29)                                                                                      \
    X(KXClickText, 30)                                                                                       \
    X(KXClickV, 31)                                                                                          \
    X(KXClipboard, 32)                                                                                       \
    X(KXColorNames, 33)                                                                                      \
    X(KXCommandKey, 34)                                                                                      \
    X(KXCommandNames, 35)                                                                                    \
    X(KXCompound, 36)                                                                                        \
    X(KXCompress, 37)                                                                                        \
    X(KXConstantNames, 38)                                                                                   \
    X(KXControlKey, 39)                                                                                      \
    X(KXCopyResource, 40)                                                                                    \
    X(KXCos, 41)                                                                                             \
    X(KXDate, 42)                                                                                            \
    X(KXDateFormat, 43)                                                                                      \
    X(KXDecompress, 44)                                                                                      \
    X(KXDeleteResource, 45)                                                                                  \
    X(KXDirectories, 46)                                                                                     \
    X(KXDiskSpace, 47)                                                                                       \
    X(KXDNSServers, 48)                                                                                      \
    X(KXDragDestination, 49)                                                                                 \
    X(KXDragSource, 50)                                                                                      \
    X(KXDriverNames, 51)                                                                                     \
    X(KXDrives, 52)                                                                                          \
    X(KXDropChunk, 53)                                                                                       \
    X(KXEncrypt, 54)                                                                                         \
    X(KXEnvironment, 55)                                                                                     \
    X(KXExists, 56)                                                                                          \
    X(KXExp, 57)                                                                                             \
    X(KXExp1, 58)                                                                                            \
    X(KXExp10, 59)                                                                                           \
    X(KXExp2, 60)                                                                                            \
    X(KXExtents, 61)                                                                                         \
    X(KXTheFiles, 62)                                                                                        \
    X(KXFlushEvents, 63)                                                                                     \
    X(KXFocusedObject, 64)                                                                                   \
    X(KXFontLanguage, 65)                                                                                    \
    X(KXFontNames, 66)                                                                                       \
    X(KXFontSizes, 67)                                                                                       \
    X(KXFontStyles, 68)                                                                                      \
    X(KXFormat, 69)                                                                                          \
    X(KXFoundChunk, 70)                                                                                      \
    X(KXFoundField, 71)                                                                                      \
    X(KXFoundLine, 72)                                                                                       \
    X(KXFoundLoc, 73)                                                                                        \
    X(KXFoundText, 74)                                                                                       \
    X(KXFrontScripts, 75)                                                                                    \
    X(KXFunctionNames, 76)                                                                                   \
    X(KXGetResource, 77)                                                                                     \
    X(KXGetResources, 78)                                                                                    \
    X(KXGlobalLoc, 79)                                                                                       \
    X(KXGlobals, 80)                                                                                         \
    X(KXHasMemory, 81)                                                                                       \
    X(KXHeapSpace, 82)                                                                                       \
    X(KXHostAddress, 83)                                                                                     \
    X(KXHostAtoN, 84)                                                                                        \
    X(KXHostName, 85)                                                                                        \
    X(KXHostNtoA, 86)                                                                                        \
    X(KXInterrupt, 87)                                                                                       \
    X(KXIntersect, 88)                                                                                       \
    X(KXIsNumber, 89)                                                                                        \
    X(KXIsoToMac, 90)                                                                                        \
    X(KXItemOffset, 91)                                                                                      \
    X(KXKeys, 92)                                                                                            \
    X(KXKeysDown, 93)                                                                                        \
    X(KXLength, 94)                                                                                          \
    X(KXLineOffset, 97)                                                                                      \
    X(KXLn, 98)                                                                                              \
    X(KXLn1, 99)                                                                                             \
    X(KXLocalLoc, 100)                                                                                       \
    X(KXLocals, 101)                                                                                         \
    X(KXLog10, 102)                                                                                          \
    X(KXLog2, 103)                                                                                           \
    X(KXLongFilePath, 104)                                                                                   \
    X(KXMacToIso, 105)                                                                                       \
    X(KXMachine, 106)                                                                                        \
    X(KXMainStacks, 107)                                                                                     \
    X(KXMatchChunk, 108)                                                                                     \
    X(KXMatchText, 109)                                                                                      \
    X(KXMatrixMultiply, 110)                                                                                 \
    X(KXMax, 111)                                                                                            \
    X(KXMCISendString, 112)                                                                                  \
    X(KXMD5, 113)                                                                                            \
    X(KXMe, 114)                                                                                             \
    X(KXMedian, 115)                                                                                         \
    X(KXMenuObject, 116)                                                                                     \
    X(KXMenus, 117)                                                                                          \
    X(KXMerge, 118)                                                                                          \
    X(KXMillisecs, 119)                                                                                      \
    X(KXMin, 120)                                                                                            \
    X(KXMonthNames, 121)                                                                                     \
    X(KXMouse, 122)                                                                                          \
    X(KXMouseChar, 123)                                                                                      \
    X(KXMouseCharChunk, 124)                                                                                 \
    X(KXMouseChunk, 125)                                                                                     \
    X(KXMouseClick, 126)                                                                                     \
    X(KXMouseColor, 127)                                                                                     \
    X(KXMouseControl, 128)                                                                                   \
    X(KXMouseH, 129)                                                                                         \
    X(KXMouseLine, 130)                                                                                      \
    X(KXMouseLoc, 131)                                                                                       \
    X(KXMouseStack, 132)                                                                                     \
    X(KXMouseText, 133)                                                                                      \
    X(KXMouseV, 134)                                                                                         \
    X(KXMovie, 135)                                                                                          \
    X(KXMovingControls, 136)                                                                                 \
    X(KXNumToChar, 137)                                                                                      \
    X(KXNumToByte, 138)                                                                                      \
    X(KXOffset, 139)                                                                                         \
    X(KXOpenFiles, 140)                                                                                      \
    X(KXOpenProcesses, 141)                                                                                  \
    X(KXOpenProcessIds, 142)                                                                                 \
    X(KXOpenSockets, 143)                                                                                    \
    X(KXOpenStacks, 144)                                                                                     \
    X(KXOptionKey, 145)                                                                                      \
    X(KXOwner, 146)                                                                                          \
    X(KXPeerAddress, 147)                                                                                    \
    X(KXPendingMessages, 151)                                                                                \
    X(KXPlatform, 152)                                                                                       \
    X(KXPid, 153)                                                                                            \
    X(KXProcessor, 154)                                                                                      \
    X(KXPropertyNames, 155)                                                                                  \
    X(KXQTEffects, 156)                                                                                      \
    X(KXQTVersion, 157)                                                                                      \
    X(KXQueryRegistry, 158)                                                                                  \
    X(KXRandom, 159)                                                                                         \
    X(KXRecordCompressionTypes, 160)                                                                         \
    X(KXRecordLoudness, 161)                                                                                 \
    X(KXReplaceText, 162)                                                                                    \
    X(KXRound, 164)                                                                                          \
    X(KXScreenColors, 165)                                                                                   \
    X(KXScreenDepth, 166)                                                                                    \
    X(KXScreenLoc, 167)                                                                                      \
    X(KXScreenName, 168)                                                                                     \
    X(KXScreenType, 171)                                                                                     \
    X(KXScreenVendor, 172)                                                                                   \
    X(KXSeconds, 174)                                                                                        \
    X(KXSelectedButton, 175)                                                                                 \
    X(KXSelectedChunk, 176)                                                                                  \
    X(KXSelectedField, 177)                                                                                  \
    X(KXSelectedImage, 178)                                                                                  \
    X(KXSelectedLine, 179)                                                                                   \
    X(KXSelectedLoc, 180)                                                                                    \
    X(KXSelectedText, 181)                                                                                   \
    X(KXSelectedObject, 182)                                                                                 \
    X(KXSetRegistry, 183)                                                                                    \
    X(KXSetResource, 184)                                                                                    \
    X(KXShell, 185)                                                                                          \
    X(KXShiftKey, 186)                                                                                       \
    X(KXShortFilePath, 187)                                                                                  \
    X(KXSin, 188)                                                                                            \
    X(KXSound, 189)                                                                                          \
    X(KXSpecialFolderPath, 190)                                                                              \
    X(KXSqrt, 191)                                                                                           \
    X(KXStacks, 192)                                                                                         \
    X(KXStackSpace, 193)                                                                                     \
    X(KXStdDev, 194)                                                                                         \
    X(KXStatRound, 195)                                                                                      \
    X(KXSum, 196)                                                                                            \
    X(KXSysError, 197)                                                                                       \
    X(KXSystemVersion, 198)                                                                                  \
    X(KXTan, 199)                                                                                            \
    X(KXTarget, 200)                                                                                         \
    X(KXTempName, 201)                                                                                       \
    X(KXTextHeightSum, 215)                                                                                  \
    X(KXTicks, 216)                                                                                          \
    X(KXTheTime, 217)                                                                                        \
    X(KXToLower, 218)                                                                                        \
    X(KXToUpper, 219)                                                                                        \
    X(KXTopStack, 220)                                                                                       \
    X(KXTranspose, 221)                                                                                      \
    X(KXTrunc, 222)                                                                                          \
    X(KXUniDecode, 223)                                                                                      \
    X(KXUniEncode, 224)                                                                                      \
    X(KXUrlDecode, 225)                                                                                      \
    X(KXUrlEncode, 226)                                                                                      \
    X(KXUrlStatus, 227)                                                                                      \
    X(KXValue, 228)                                                                                          \
    X(KXVariables, 229)                                                                                      \
    X(KXVersion, 230)                                                                                        \
    X(KXWaitDepth, 231)                                                                                      \
    X(KXWeekDayNames, 232)                                                                                   \
    X(KXWithin, 234)                                                                                         \
    X(KXWordOffset, 235)                                                                                     \
    X(KXDeleteRegistry, 236)                                                                                 \
    X(KXListRegistry, 237)                                                                                   \
    X(KXHTTPProxyForURL, 238)                                                                                \
    X(KXArrayEncode, 239)                                                                                    \
    X(KXArrayDecode, 240)

// A function whose class is not built yet. It reads "F(arguments)", "the F" or "the F of
// <operand>"; without "(" and without "the" it does not parse (the word then serves as a name,
// and nothing is reported). Evaluating it fails.
class KXPendingFunction : public KXExpression
{
  public:
    explicit KXPendingFunction(Functions n) : number(n) {}
    ~KXPendingFunction() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Functions getnumber() const { return number; }
    KXParameter *getargs() const { return params; }

  private:
    const Functions number;
    KXParameter *params = nullptr; // owned chain
};

#define KX_DECLARE_PENDING_FUNCTION(cls, num)                                                                \
    class cls : public KXPendingFunction                                                                     \
    {                                                                                                        \
      public:                                                                                                \
        cls() : KXPendingFunction(Functions(num)) {}                                                         \
    };
KX_PENDING_FUNCTIONS(KX_DECLARE_PENDING_FUNCTION)
#undef KX_DECLARE_PENDING_FUNCTION
