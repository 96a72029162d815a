// The engine's settings that scripts read and set as global properties ("the blinkRate", "set the
// selectionMode to intersect"), defined with their initial values in globalsettings.cpp. The
// objects read them; the global properties' table (engine/scriptobjects/globalprops.h) reads and
// sets them. Settings held by their own subsystem (the script context, the screen device,
// start-up, stack files, sockets, the debugger) are declared in that subsystem's header.
#pragma once

#include <cstdint>

#include "geometry.h"

class KXGroup;
class KXTheme;
struct KXLinkatts;

// Plain switches (initial value in brackets when true).
extern bool KXlockcolormap;
extern bool KXtwelvetime; // (true)
extern bool KXuseprivatecmap;
extern bool KXdontuseNS;
extern bool KXdontuseQT;
extern bool KXdontuseQTeffects;
extern bool KXlongwindowtitles;
extern bool KXblindtyping; // (true)
extern bool KXpowerkeys;   // (true)
extern bool KXtextarrows;  // (true)
extern bool KXlowrestimers;
extern bool KXraisemenus;       // opening a menu raises the window it opens against
extern bool KXactivatepalettes; // (true)
extern bool KXhidepalettes;     // (true)
extern bool KXraisepalettes;
extern bool KXproportionalthumbs; // (true)
extern bool KXshm;
extern bool KXvcshm;
extern bool KXbufferimages;
extern bool KXallowinterrupts; // (true)
extern bool KXhidewindows;
extern bool KXemacskeys;
extern bool KXselectgrouped; // a click on a grouped control selects the control, not its group
extern bool KXrecording;
extern bool KXinlineinput; // (true)
extern bool KXhidebackdrop;
extern bool KXraisewindows;
extern bool KXselectintersect; // (true) selectionMode "intersect"
extern bool KXChangingLookAndFeel;

// Painting settings.
extern bool KXcentered; // resizing with an edit tool keeps the centre in place
extern bool KXmultiple;
extern bool KXfilled;
extern bool KXroundends;
extern uint16_t KXlinesize;    // penWidth, penHeight and lineSize (0)
extern uint16_t KXmultispace;  // (1)
extern uint16_t KXslices;      // (16)
extern uint16_t KXpolysides;   // (4)
extern uint16_t KXstartangle;  // (0)
extern uint16_t KXarcangle;    // (360)
extern uint16_t KXroundradius; // (15)
extern uint32_t KXbrush;       // brush image id (108)
extern uint32_t KXeraser;      // (102)
extern uint32_t KXspray;       // (134)
extern uint32_t KXbrushpmid;   // brush pattern image id, 0 for none
extern uint32_t KXpenpmid;     // pen pattern image id, 0 for none
extern int16_t *KXdashes;      // new[] dash lengths, null for none
extern uint16_t KXndashes;
extern uint16_t KXpaintcompression; // 4 gif, 5 jpeg, 7 png, otherwise rle (6)

// Colours and the names they were set by (owned new[] texts, or null).
extern KXColor KXaccentcolor;
extern char *KXaccentcolorname;
extern KXColor KXhilitecolor;
extern char *KXhilitecolorname;
extern KXColor KXbrushcolor;
extern char *KXbrushcolorname;
extern KXColor KXpencolor;
extern char *KXpencolorname;
extern KXColor KXselectioncolor;
extern char *KXselectioncolorname;

// Timings and sizes (initial value in brackets).
extern uint16_t KXblinkrate;        // (600) milliseconds
extern uint16_t KXrepeatrate;       // (50)
extern uint16_t KXrepeatdelay;      // (250)
extern uint16_t KXtyperate;         // (100)
extern uint16_t KXdoubletime;       // (250)
extern uint16_t KXdoubledelta;      // (4)
extern uint16_t KXextendkey;        // (5)
extern uint16_t KXtracedelay;       // (500)
extern uint16_t KXdragdelta;        // (4)
extern uint16_t KXjpegquality;      // (100)
extern uint16_t KXsoundchannel;     // (0)
extern uint16_t KXqtidlerate;       // (50)
extern uint16_t KXuserlevel;        // (8)
extern uint16_t KXtooltipdelay;     // (500)
extern uint16_t KXscriptsize;       // (0) script text size, 0 for none
extern uint32_t KXruntimebehaviour; // (0)
extern uint32_t KXiconid;           // (0)
extern double KXgamma;              // (1.7)

// Cursors: the id a script set, 0 while none is set.
extern uint32_t KXcursorid;
extern uint32_t KXdefaultcursorid;

// Drag and drop: the action of the drag (0 none, 1 move, 2 copy, 4 link), the actions allowed
// (the same bits), the drag image id (0 none) and its offset.
extern uint32_t KXdragaction;
extern uint32_t KXallowabledragactions;
extern uint32_t KXdragimageid;
extern KXPoint KXdragimageoffset;

// Sound recording.
extern double KXrecordrate;          // (22.05) kHz
extern uint16_t KXrecordchannels;    // (1)
extern uint16_t KXrecordsamplesize;  // (8)
extern uint32_t KXrecordcompression; // four-character code ("raw ")
extern uint32_t KXrecordinput;       // four-character code ("dflt")
extern uint16_t KXrecordformat;      // 13 aiff, 14 wave, 15 ulaw, otherwise movie

// Texts (owned new[] copies, or null).
extern char *KXhcstat; // the log of the last HyperCard import, one line each
extern char *KXscriptfont;
extern char *KXhttpheaders;
extern char *KXiconmenu;
extern char *KXbackdropcolor; // null: no backdrop
extern char *KXftpproxyhost;
extern uint16_t KXftpproxyport;

// The window bounding rectangle.
extern KXRectangle KXwbr;

// The menu bars: the default one and the one in use, or null; a group deleted while it is one
// stops being one.
extern KXGroup *KXdefaultmenubar;
extern KXGroup *KXmenubar;

// The native theme in use, or null (the engine's own look).
extern KXTheme *KXcurtheme;
