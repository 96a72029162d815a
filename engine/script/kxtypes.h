// Enumerations and forward declarations shared by every layer of the engine. The numbers are
// part of the engine's contracts (keyword tables, stack files): never renumber.
#pragma once

#include <cstdint>

// The longest text a value may hold, in bytes. Lengths and offsets are 32-bit and the chunk code
// counts in signed 32-bit, so a text that would grow past this gives the out-of-memory error
// instead of wrapping.
constexpr uint32_t KX_MAX_TEXT_LENGTH = INT32_MAX;

enum Exec_stat {
    ES_ERROR = 0,
    ES_NORMAL = 1,
    ES_NEXT_REPEAT = 2,
    ES_EXIT_REPEAT = 3,
    ES_EXIT_HANDLER = 4,
    ES_EXIT_SWITCH = 5,
    ES_EXIT_ALL = 6,
    ES_RETURN_HANDLER = 7,
    ES_PASS = 8,
    ES_PASS_ALL = 9,
    ES_NOT_HANDLED = 10,
    ES_NOT_FOUND = 11,
};

enum Parse_stat {
    PS_ERROR = 0,
    PS_NORMAL = 1,
    PS_EOL = 2,
    PS_EOF = 3,
    PS_NO_MATCH = 4,
    PS_BREAK = 5,
};

enum Value_format {
    VF_UNDEFINED = 0,
    VF_STRING = 1,
    VF_NUMBER = 2,
    VF_BOTH = 3,
    VF_ARRAY = 4,
};

enum Handler_type {
    HT_UNDEFINED = 0,
    HT_MESSAGE = 1,
    HT_FUNCTION = 2,
    HT_GETPROP = 3,
    HT_SETPROP = 4,
};

// Declared here, defined by their own layers.
class KXObject;
class KXStack;
class KXCard;
class KXControl;
class KXGroup;
class KXHandler;
class KXHandlerlist;
class KXParentScript;
class KXParentScriptUse;
class KXExecPoint;
class KXVariableValue;
class KXVariable;
class KXVariableArray;
struct KXHashentry;
class KXExpression;
class KXStatement;
class KXParameter;
class KXScriptPoint;
class KXError;

// Stream status: 0 normal, 2 error, 3 end of file.
enum IO_stat {
    IO_NORMAL = 0,
    IO_ERROR = 2,
    IO_EOF = 3,
};

// The stream handle of file and memory I/O and the object streams over it.
struct IO_header;
class KXObjectInputStream;
class KXObjectOutputStream;
