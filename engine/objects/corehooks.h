// The object layer's services that the language core reaches through its hooks (hooks.h): the
// wiring hands these to the table. Each takes a null object as no object.
#pragma once

#include "externalabi.h"
#include "kxtypes.h"

#include <cstdint>

class KXArgframe;
class KXHandler;
class KXObject;
class KXParameter;
class KXParentScriptUse;
class KXString;
class KXVariable;
struct KXOwncall;

KXHandler *KXO_findhandler(KXObject *object, Handler_type type, const char *name);
Exec_stat KXO_exechandler(KXObject *object, KXHandler *handler, KXParameter *params, KXArgframe *frame);
Exec_stat KXO_execparenthandler(KXObject *object, KXHandler *handler, KXParameter *params,
                                KXParentScriptUse *use);
Exec_stat KXO_handle(KXObject *object, Handler_type type, const char *name, KXParameter *params, bool pass,
                     bool backgrounds);
Exec_stat KXO_handlepath(KXObject *object, Handler_type type, const char *name, KXParameter *params,
                         bool backgrounds);
Exec_stat KXO_callown(KXObject *object, Handler_type type, const char *name, KXArgframe &frame,
                      KXOwncall &memo, bool &handled);
// Offers a call to the front scripts: ES_NOT_HANDLED when none handles it.
Exec_stat KXU_dofrontscripts(Handler_type type, const char *name, KXParameter *params);
KXObject *KXO_parentscriptobject(KXParentScriptUse *use);
uint16_t KXO_gettype(KXObject *object);
KXObject *KXO_getparent(KXObject *object);
// The script-local variable of that index in a behaviour use (parentscript.cpp).
KXVariable *KXO_behaviourvariable(KXParentScriptUse *use, uint16_t index);
// The step budget, and at every KX_ABORTKEY_EVERY-th check the screen device's interrupt key.
bool KXO_abortkey();
// Whether the clipboard or, with drag, the dragged data holds the named kind (transferdata.cpp).
bool KXO_transfercontains(bool drag, const KXString &kind);
// The callbacks handed to external libraries (externalcalls.cpp).
extern KXXCallback KXcbs[KXX_NCALLBACKS];
