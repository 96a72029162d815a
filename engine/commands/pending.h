// Commands whose own classes are not built yet. Each has its class now, so that the statement
// factory gives every command word a node: the statement reads itself up to the end of its line
// (or up to an "else" on the same line), and running it fails as the base statement does. A
// command's entry leaves this list when its real class arrives.
#pragma once
// Engineers: read DEVELOPERS.md at the top of the tree before changing anything.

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
    X(KXSet, S_SET)                                                                                          \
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
