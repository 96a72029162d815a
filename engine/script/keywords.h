// The keyword tables of the script language and the enumerations of the numbers they carry.
// A parser names the table that applies at its position (Script_point) and asks the lexer to
// look the current word up there; each entry gives a Token_type and a number whose meaning
// depends on the type. The numbers are contracts between the tables, the factories and the
// command and function parsers: never renumber. Every entry names its number through the
// enumerations below. The command and function words themselves, with the classes that serve
// them, are listed once in vocabulary.h; the property words with their numbers in properties.h.
#pragma once

#include <cstdint>

#include "chunkterms.h"
#include "kxtypes.h"
#include "properties.h"

// What a keyword is, in the table that holds it. 1, 2 and 11 are used by no table.
enum Token_type {
    TT_UNDEFINED = 0, // plain word of a small table
    TT_HANDLER = 3,   // handler word (on, command, function, getprop, setprop, private)
    TT_STATEMENT = 4, // statement word
    TT_CASE = 5,
    TT_CATCH = 6,
    TT_DEFAULT = 7,
    TT_THEN = 8,
    TT_ELSE = 9,
    TT_END = 10,
    TT_THE = 12,
    TT_CHUNK = 13, // chunk term, ordinal or form word
    TT_FINALLY = 14,
    TT_FUNCTION = 15,
    TT_TOOL = 16,
    TT_UNOP = 17,        // unary operator
    TT_BINOP = 18,       // binary operator
    TT_BIN_OR_UNOP = 19, // "+" or "-"
    TT_LPAREN = 20,
    TT_RPAREN = 21,
    TT_PROPERTY = 22,
    TT_PREP = 23, // preposition
    TT_OF = 24,   // "of" or "on"
    TT_IN = 25,
    TT_TO = 26, // "to", "rel", "relative"
    TT_FROM = 27,
    TT_CLASS = 28,    // plural chunk term
    TT_VARIABLE = 29, // declaration word (global, local, var, variable, constant)
    TT_VISUAL = 30,   // visual-effect word
};

// The 33 keyword tables, by the position of the parser that reads them.
enum Script_point {
    SP_ACCEPT = 0,
    SP_AE = 1,
    SP_ASK = 2,
    SP_COMMAND = 3,
    SP_CONVERT = 4,
    SP_ENCRYPTION = 5,
    SP_EXIT = 6,
    SP_EXPORT = 7,
    SP_FACTOR = 8,
    SP_FIND = 9,
    SP_FLIP = 10,
    SP_GO = 11,
    SP_HANDLER = 12,
    SP_INSERT = 13,
    SP_LOCK = 14,
    SP_MARK = 15,
    SP_MODE = 16,
    SP_MOVE = 17,
    SP_OPEN = 18,
    SP_PLAY = 19,
    SP_RECORD = 20,
    SP_REPEAT = 21,
    SP_RESET = 22,
    SP_SHOW = 23,
    SP_SORT = 24,
    SP_SSL = 25,
    SP_START = 26,
    SP_SUGAR = 27,
    SP_THERE = 28,
    SP_TOOL = 29,
    SP_UNIT = 30,
    SP_VALIDATION = 31,
    SP_VISUAL = 32,
};

constexpr int KX_NUM_SCRIPT_POINTS = 33;

// One keyword: lower-case word, its type and its number (only the low 16 bits are compared).
struct LT {
    const char *token;
    Token_type type;
    int32_t which;
};

// Indexed by Script_point; every table is sorted by word in strcmp order.
extern const LT *const table_pointers[KX_NUM_SCRIPT_POINTS];
extern const uint16_t table_sizes[KX_NUM_SCRIPT_POINTS];

// Binary search of one table for a lower-case, NUL-terminated word; null when absent.
const LT *KX_lookup_keyword(Script_point table, const char *word);

// Prepositions (factor-table types 23 to 27, and "without" of the sugar table).
enum Preposition_type {
    PT_UNDEFINED = 0,
    PT_AFTER = 1,
    PT_AS = 2,
    PT_AT = 3,
    PT_BEFORE = 4,
    PT_FROM = 5,
    PT_IN = 6,
    PT_INTO = 7, // also "onto"
    PT_OF = 8,
    PT_ON = 9,
    PT_RELATIVE = 10,
    PT_TO = 11,
    PT_WITHOUT = 12,
    PT_BY = 13,
    PT_ALIGNED = 14,
};

// Operator numbers (factor-table types 17 to 21).
enum Operators {
    O_UNDEFINED = 0, // also ")"
    O_GROUPING = 1,  // "("
    O_NOT = 2,       // "not", "no"
    O_NOT_BITS = 3,
    O_POW = 4,
    O_THERE = 5,
    O_TIMES = 6,
    O_OVER = 7,
    O_DIV = 8,
    O_MOD = 9,
    O_PLUS = 10,
    O_MINUS = 11,
    O_CONCAT = 12,
    O_CONCAT_SPACE = 13,
    O_LT = 14,
    O_LE = 15,
    O_GE = 16,
    O_GT = 17,
    O_CONTAINS = 18,
    O_NE = 19,
    O_EQ = 20,
    O_IS = 21,
    O_AND_BITS = 22,
    O_XOR_BITS = 23,
    O_OR_BITS = 24,
    O_AND = 25,
    O_OR = 26,
    O_WRAP = 27,
    O_BEGINS_WITH = 28,
    O_ENDS_WITH = 29,
};

// Statement numbers of the command table; synonyms share a number (S_ and the upper-cased
// word). 0, 84 and 115 carry no word; 100 is a handler word met inside a handler.
enum Statements {
    S_UNDEFINED = 0,
    S_ACCEPT = 1,
    S_ADD = 2,
    S_ANSWER = 3,
    S_ASK = 4,
    S_BEEP = 5,
    S_BREAK = 6,
    S_BREAKPOINT = 7,
    S_CALL = 8,
    S_CANCEL = 9,
    S_CHOOSE = 10,
    S_CLICK = 11,
    S_CLONE = 12,
    S_CLOSE = 13,
    S_COMBINE = 14,
    S_COMPACT = 15,
    S_CONSTANT = 16,
    S_CONVERT = 17,
    S_COPY = 18,
    S_CREATE = 19,
    S_NEW = 19,
    S_CROP = 20,
    S_CUT = 21,
    S_DEBUGDO = 22,
    S_DECRYPT = 23,
    S_DEFINE = 24,
    S_CLEAR = 25,
    S_DELETE = 25,
    S_DISABLE = 26,
    S_DISPATCH = 27,
    S_DIVIDE = 28,
    S_DO = 29,
    S_DOMENU = 30,
    S_DRAG = 31,
    S_DRAWER = 32,
    S_EDIT = 33,
    S_ENABLE = 34,
    S_ENCRYPT = 35,
    S_EXIT = 36,
    S_EXPORT = 37,
    S_FILTER = 38,
    S_FIND = 39,
    S_FLIP = 40,
    S_FOCUS = 41,
    S_GET = 42,
    S_GLOBAL = 43,
    S_GO = 44,
    S_GRAB = 45,
    S_GROUP = 46,
    S_HIDE = 47,
    S_HILITE = 48,
    S_IF = 49,
    S_IMPORT = 50,
    S_INSERT = 51,
    S_INTERSECT = 52,
    S_KILL = 53,
    S_LAUNCH = 54,
    S_LIBRARY = 55,
    S_LOCAL = 56,
    S_LOAD = 57,
    S_LOCK = 58,
    S_MARK = 59,
    S_MODAL = 60,
    S_MODELESS = 61,
    S_MOVE = 62,
    S_MULTIPLY = 63,
    S_NEXT = 64,
    S_OPEN = 65,
    S_OPTION = 66,
    S_PALETTE = 67,
    S_PASS = 68,
    S_PASTE = 69,
    S_PLACE = 70,
    S_PLAY = 71,
    S_POP = 72,
    S_POPUP = 73,
    S_POST = 74,
    S_PREPARE = 75,
    S_PRINT = 76,
    S_PULLDOWN = 77,
    S_PUSH = 78,
    S_PUT = 79,
    S_QUIT = 80,
    S_READ = 81,
    S_RECORD = 82,
    S_REDO = 83,
    S_NONE84 = 84, // no word
    S_REMOVE = 85,
    S_RENAME = 86,
    S_REPEAT = 87,
    S_REPLACE = 88,
    S_REPLY = 89,
    S_REQUEST = 90,
    S_RESET = 91,
    S_RETURN = 92,
    S_REVERT = 93,
    S_ROTATE = 94,
    S_RSADECRYPT = 95,
    S_RSAENCRYPT = 96,
    S_RSASIGN = 97,
    S_RSAVERIFY = 98,
    S_SAVE = 99,
    S_COMMAND = 100,
    S_FUNCTION = 100,
    S_GETPROP = 100,
    S_ON = 100,
    S_PRIVATE = 100,
    S_SETPROP = 100,
    S_SEEK = 101,
    S_SELECT = 102,
    S_SEND = 103,
    S_SET = 104,
    S_SHEET = 105,
    S_SHOW = 106,
    S_SORT = 107,
    S_SPLIT = 108,
    S_START = 109,
    S_RELEASE = 110,
    S_STOP = 110,
    S_SUBTRACT = 111,
    S_SWITCH = 112,
    S_THROW = 113,
    S_TOPLEVEL = 114,
    S_NONE115 = 115, // no word
    S_TRY = 116,
    S_TYPE = 117,
    S_UNDEFINE = 118,
    S_UNDO = 119,
    S_UNGROUP = 120,
    S_DEHILITE = 121,
    S_UNHILITE = 121,
    S_UNION = 122,
    S_UNLOAD = 123,
    S_UNLOCK = 124,
    S_UNMARK = 125,
    S_VISUAL = 126,
    S_WAIT = 127,
    S_WRITE = 128,
};

// Function numbers of the factor table (F_ and the upper-cased word; synonyms share a
// number). 202-214 are the template object names; 95, 96, 173 and 233 carry no word.
enum Functions {
    F_UNDEFINED = 0,
    F_ABS = 1,
    F_ACOS = 2,
    F_ALIASREFERENCE = 3,
    F_ALTERNATELANGUAGES = 4,
    F_ANNUITY = 5,
    F_ASIN = 6,
    F_ATAN = 7,
    F_ATAN2 = 8,
    F_AVERAGE = 9,
    F_AVG = 9,
    F_BACKSCRIPTS = 10,
    F_BASECONVERT = 11,
    F_BASE64DECODE = 12,
    F_BASE64ENCODE = 13,
    F_BINARYDECODE = 14,
    F_BINARYENCODE = 15,
    F_BUILDNUMBER = 16,
    F_CACHEDURL = 17,
    F_CACHEDURLS = 17,
    F_CAPSLOCKKEY = 18,
    F_BYTETONUM = 19,
    F_CHARTONUM = 20,
    F_CIPHERNAMES = 21,
    F_CLICKCHAR = 22,
    F_CLICKCHARCHUNK = 23,
    F_CLICKCHUNK = 24,
    F_CLICKFIELD = 25,
    F_CLICKH = 26,
    F_CLICKLINE = 27,
    F_CLICKLOC = 28,
    F_CLICKSTACK = 29,
    F_CLICKTEXT = 30,
    F_CLICKV = 31,
    F_CLIPBOARD = 32,
    F_COLORNAMES = 33,
    F_CMDKEY = 34,
    F_COMMANDKEY = 34,
    F_CTRLKEY = 34,
    F_COMMANDNAMES = 35,
    F_COMPOUND = 36,
    F_COMPRESS = 37,
    F_CONSTANTNAMES = 38,
    F_CONTROLKEY = 39,
    F_COPYRESOURCE = 40,
    F_COS = 41,
    F_DATE = 42,
    F_DATEFORMAT = 43,
    F_DECOMPRESS = 44,
    F_DELETERESOURCE = 45,
    F_DIRECTORIES = 46,
    F_FOLDERS = 46,
    F_DISKSPACE = 47,
    F_DNSSERVERS = 48,
    F_DRAGDESTINATION = 49,
    F_DRAGSOURCE = 50,
    F_DRIVERNAMES = 51,
    F_DRIVES = 52,
    F_VOLUMES = 52,
    F_DROPCHUNK = 53,
    F_KXENCRYPT = 54,
    F_ENVIRONMENT = 55,
    F_EXISTENCE = 56,
    F_EXISTS = 56,
    F_EXP = 57,
    F_EXP1 = 58,
    F_EXP10 = 59,
    F_EXP2 = 60,
    F_EXTENTS = 61,
    F_FILES = 62,
    F_FLUSHEVENTS = 63,
    F_FOCUSEDOBJECT = 64,
    F_FONTLANGUAGE = 65,
    F_FONTNAMES = 66,
    F_FONTSIZES = 67,
    F_FONTSTYLES = 68,
    F_FORMAT = 69,
    F_FOUNDCHUNK = 70,
    F_FOUNDFIELD = 71,
    F_FOUNDLINE = 72,
    F_FOUNDLOC = 73,
    F_FOUNDTEXT = 74,
    F_FRONTSCRIPTS = 75,
    F_FUNCTIONNAMES = 76,
    F_GETRESOURCE = 77,
    F_GETRESOURCES = 78,
    F_GLOBALLOC = 79,
    F_GLOBALNAMES = 80,
    F_GLOBALS = 80,
    F_HASMEMORY = 81,
    F_HEAPSPACE = 82,
    F_HOSTADDRESS = 83,
    F_HOSTADDRESSTONAME = 84,
    F_HOSTNAME = 85,
    F_HOSTNAMETOADDRESS = 86,
    F_INTERRUPT = 87,
    F_INTERSECT = 88,
    F_ISNUMBER = 89,
    F_ISOTOMAC = 90,
    F_ITEMOFFSET = 91,
    F_KEYS = 92,
    F_KEYSDOWN = 93,
    F_LEN = 94,
    F_LENGTH = 94,
    F_LINEOFFSET = 97,
    F_LN = 98,
    F_LN1 = 99,
    F_LOCALLOC = 100,
    F_LOCALNAMES = 101,
    F_LOG10 = 102,
    F_LOG2 = 103,
    F_LONGFILEPATH = 104,
    F_MACTOISO = 105,
    F_MACHINE = 106,
    F_MAINSTACKS = 107,
    F_MATCHCHUNK = 108,
    F_MATCHTEXT = 109,
    F_MATRIXMULTIPLY = 110,
    F_MAX = 111,
    F_MCISENDSTRING = 112,
    F_MD5DIGEST = 113,
    F_ME = 114,
    F_MEDIAN = 115,
    F_MENUBUTTON = 116,
    F_MENUOBJECT = 116,
    F_MENUS = 117,
    F_MERGE = 118,
    F_MILLISEC = 119,
    F_MILLISECOND = 119,
    F_MILLISECONDS = 119,
    F_MILLISECS = 119,
    F_MIN = 120,
    F_MONTHNAMES = 121,
    F_MOUSE = 122,
    F_MOUSECHAR = 123,
    F_MOUSECHARCHUNK = 124,
    F_MOUSECHUNK = 125,
    F_MOUSECLICK = 126,
    F_MOUSECOLOR = 127,
    F_MOUSECONTROL = 128,
    F_MOUSEH = 129,
    F_MOUSELINE = 130,
    F_MOUSELOC = 131,
    F_MOUSESTACK = 132,
    F_MOUSETEXT = 133,
    F_MOUSEV = 134,
    F_MOVIE = 135,
    F_MOVIES = 135,
    F_MOVINGCONTROLS = 136,
    F_NUMTOCHAR = 137,
    F_NUMTOBYTE = 138,
    F_OFFSET = 139,
    F_OPENFILES = 140,
    F_OPENPROCESSES = 141,
    F_OPENPROCESSIDS = 142,
    F_OPENSOCKETS = 143,
    F_OPENSTACKS = 144,
    F_WINDOWS = 144,
    F_ALTKEY = 145,
    F_OPTIONKEY = 145,
    F_OWNER = 146,
    F_PEERADDRESS = 147,
    F_PARAM = 148,
    F_PARAMS = 149,
    F_PARAMCOUNT = 150,
    F_PENDINGMESSAGES = 151,
    F_PLATFORM = 152,
    F_PROCESSID = 153,
    F_PROCESSOR = 154,
    F_PROPERTYNAMES = 155,
    F_QTEFFECTS = 156,
    F_QTVERSION = 157,
    F_QUERYREGISTRY = 158,
    F_RANDOM = 159,
    F_RECORDCOMPRESSIONTYPES = 160,
    F_RECORDLOUDNESS = 161,
    F_REPLACETEXT = 162,
    F_RESULT = 163,
    F_ROUND = 164,
    F_SCREENCOLORS = 165,
    F_SCREENDEPTH = 166,
    F_SCREENLOC = 167,
    F_SCREENNAME = 168,
    F_SCREENRECT = 169,
    F_SCREENRECTS = 170,
    F_SCREENTYPE = 171,
    F_SCREENVENDOR = 172,
    F_SEC = 174,
    F_SECONDS = 174,
    F_SECS = 174,
    F_SELECTEDBUTTON = 175,
    F_SELECTEDCHUNK = 176,
    F_SELECTEDFIELD = 177,
    F_SELECTEDIMAGE = 178,
    F_SELECTEDLINE = 179,
    F_SELECTEDLINES = 179,
    F_SELECTEDLOC = 180,
    F_HILITEDTEXT = 181,
    F_SELECTEDTEXT = 181,
    F_SELECTION = 181,
    F_SELECTEDGRAPHIC = 182,
    F_SELECTEDOBJECT = 182,
    F_SELECTEDOBJECTS = 182,
    F_SELOBJ = 182,
    F_SELOBJS = 182,
    F_SETREGISTRY = 183,
    F_SETRESOURCE = 184,
    F_SHELL = 185,
    F_SHIFTKEY = 186,
    F_SHORTFILEPATH = 187,
    F_SIN = 188,
    F_SOUND = 189,
    F_SPECIALFOLDERPATH = 190,
    F_SQRT = 191,
    F_STACKS = 192,
    F_STACKSPACE = 193,
    F_STANDARDDEVIATION = 194,
    F_STDDEV = 194,
    F_STATROUND = 195,
    F_SUM = 196,
    F_SYSERROR = 197,
    F_SYSTEMVERSION = 198,
    F_TAN = 199,
    F_TARGET = 200,
    F_TEMPNAME = 201,
    F_TEMPLATEBUTTON = 202,
    F_TEMPLATECARD = 203,
    F_TEMPLATEFIELD = 204,
    F_TEMPLATEGROUP = 205,
    F_TEMPLATEIMAGE = 206,
    F_TEMPLATEGRAPHIC = 207,
    F_TEMPLATEEPS = 208,
    F_TEMPLATESCROLLBAR = 209,
    F_TEMPLATEAUDIOCLIP = 210,
    F_TEMPLATEVIDEOCLIP = 211,
    F_TEMPLATEPLAYER = 212,
    F_TEMPLATESTACK = 213,
    F_TEMPLATEWIDGET = 214,
    F_TEXTHEIGHTSUM = 215,
    F_TICK = 216,
    F_TICKS = 216,
    F_TIME = 217,
    F_LOWER = 218,
    F_TOLOWER = 218,
    F_TOUPPER = 219,
    F_UPPER = 219,
    F_CURRENTWINDOW = 220,
    F_TOPSTACK = 220,
    F_TOPWINDOW = 220,
    F_TRANSPOSE = 221,
    F_TRUNC = 222,
    F_UNIDECODE = 223,
    F_UNIENCODE = 224,
    F_URLDECODE = 225,
    F_URLENCODE = 226,
    F_URLSTATUS = 227,
    F_VALUE = 228,
    F_VARIABLENAMES = 229,
    F_VERSION = 230,
    F_WAITDEPTH = 231,
    F_WEEKDAYNAMES = 232,
    F_WITHIN = 234,
    F_WORDOFFSET = 235,
    F_DELETEREGISTRY = 236,
    F_LISTREGISTRY = 237,
    F_HTTPPROXYFORURL = 238,
    F_ARRAYENCODE = 239,
    F_ARRAYDECODE = 240,
};

// The number of an entry that carries none: the control words of the command table and "the".
enum { KW_NONE = 0 };

// Numbers of the handler table (SP_HANDLER): the handler words carry their Handler_type, and
// "private" this number; the declaration words carry the statement numbers of global, local and
// constant.
enum Handler_word { HANDLER_PRIVATE = 5 };

// Numbers of the repeat table (SP_REPEAT); many other commands read its words too.
enum Repeat_form {
    RF_EACH = 1,
    RF_FOR = 2, // also a bare count
    RF_FOREVER = 3,
    RF_STEP = 4,
    RF_UNTIL = 5,
    RF_WHILE = 6,
    RF_WITH = 7,
};

// Numbers of the there table (SP_THERE): the kinds of "there is".
enum There_kind {
    TM_UNDEFINED = 0,
    TM_DIRECTORY = 1,
    TM_FILE = 2,
    TM_PROCESS = 3,
    TM_URL = 4,
};

// Numbers of the tool table (SP_TOOL), Token_type TT_TOOL; the tool-name table (scriptcontext.h)
// is indexed by them. "can" of "spray can" carries 0, and so does "tool", the table's one word of
// Token_type TT_END.
enum Tool {
    T_UNDEFINED = 0,
    T_BROWSE = 1,
    T_BRUSH = 2,
    T_BUCKET = 3,
    T_BUTTON = 4,
    T_CURVE = 5,
    T_DROPPER = 6,
    T_ERASER = 7,
    T_FIELD = 8,
    T_GRAPHIC = 9,
    T_HELP = 10,
    T_IMAGE = 11,
    T_LASSO = 12,
    T_LINE = 13,
    T_OVAL = 14,
    T_PENCIL = 15,
    T_POINTER = 16,
    T_POLYGON = 17,
    T_RECTANGLE = 18,
    T_REGULAR_POLYGON = 19,
    T_ROUND_RECT = 20,
    T_SCROLLBAR = 21,
    T_PLAYER = 22,
    T_BROWSER = 23,
    T_SELECT = 24,
    T_SPRAY = 25,
    T_TEXT = 26,
};

// Numbers of the sugar table (SP_SUGAR) that are not chunk or preposition numbers.
enum Sugar_word { SUGAR_NOTHING = 1 };

// Numbers of the accept table (SP_ACCEPT).
enum Accept_word {
    ACCEPT_CONNECTIONS = 0, // also "on", "port"
    ACCEPT_DATAGRAM = 1,    // also "datagrams"
    ACCEPT_SECURE = 2,
};

// Numbers of the ae table (SP_AE).
enum Ae_word {
    AE_EVENT = 1, // also "ae", "appleevent"
    AE_CLASS = 2,
    AE_DATA = 3,
    AE_ID = 4,
    AE_RETURNID = 6,
    AE_SENDER = 7,
};

// Numbers of the ask table (SP_ASK).
enum Ask_word {
    ASK_PLAIN = 0,
    ASK_CLEAR = 1,
    ASK_COLOR = 2,
    ASK_EFFECT = 3,
    ASK_ERROR = 4,
    ASK_FILE = 5,
    ASK_FOLDER = 6,      // also "directory"
    ASK_INFORMATION = 7, // also "info"
    ASK_PASSWORD = 8,
    ASK_PRINTER = 9,
    ASK_PROGRAM = 10, // also "application", "process"
    ASK_QUESTION = 11,
    ASK_RECORD = 12,
    ASK_TITLED = 13,
    ASK_WARNING = 14,
    ASK_SHEET = 15,
    ASK_FILES = 16,
    ASK_TYPES = 17,
    ASK_PAGE = 19,
    ASK_SETUP = 20,
};

// Numbers of the convert table (SP_CONVERT).
enum Convert_word {
    CONVERT_SHORT = 1,
    CONVERT_ABBREVIATED = 2, // also "abbr", "abbrev"
    CONVERT_LONG = 3,        // also "detailed"
    CONVERT_INTERNET = 4,
    CONVERT_SECONDS = 5, // also "secs"
    CONVERT_DATEITEMS = 6,
    CONVERT_TIME = 7,
    CONVERT_DATE = 11,
    CONVERT_ENGLISH = 1000,
    CONVERT_SYSTEM = 2000,
};

// Numbers of the encryption table (SP_ENCRYPTION).
enum Encryption_word {
    ENCRYPTION_BIT = 0,
    ENCRYPTION_IV = 1,
    ENCRYPTION_KEY = 2,
    ENCRYPTION_PASSWORD = 3,
    ENCRYPTION_SALT = 4,
    ENCRYPTION_USING = 5,
    ENCRYPTION_CERT = 6,
    ENCRYPTION_PRIVATEKEY = 7,
    ENCRYPTION_PUBLICKEY = 8,
};

// Numbers of the exit table (SP_EXIT).
enum Exit_word {
    EXIT_TOP = 1, // also the application names
    EXIT_REPEAT = 2,
    EXIT_SWITCH = 3,
    EXIT_TO = 4,
};

// Numbers of the export table (SP_EXPORT).
enum Export_word {
    EXPORT_AUDIOCLIP = 1, // also "ac"
    EXPORT_DISPLAY = 2,
    EXPORT_EPS = 3,
    EXPORT_GIF = 4,
    EXPORT_JPEG = 5,
    EXPORT_PAINT = 6, // also "mask", "pbm", "pgm", "pnm", "ppm"
    EXPORT_PNG = 7,
    EXPORT_SNAPSHOT = 8,
    EXPORT_STACK = 9,
    EXPORT_VIDEOCLIP = 10, // also "flc", "fli", "vc"
    EXPORT_XBM = 11,
    EXPORT_XWD = 12,
    EXPORT_AIFF = 13,
    EXPORT_WAVE = 14,
    EXPORT_ULAW = 15,
};

// Numbers of the find table (SP_FIND).
enum Find_word {
    FIND_NORMAL = 1,
    FIND_WHOLE = 2,
    FIND_WORD = 3,       // also "words"
    FIND_CHARACTERS = 4, // also "chars"
    FIND_STRING = 5,
};

// Numbers of the flip table (SP_FLIP).
enum Flip_word {
    FLIP_HORIZONTAL = 1, // also "left", "right"
    FLIP_VERTICAL = 2,   // also "down", "up"
};

// Numbers of the insert table (SP_INSERT).
enum Insert_word {
    INSERT_BACK = 0,
    INSERT_FRONT = 1,
};

// Numbers of the lock table (SP_LOCK).
enum Lock_word {
    LOCK_COLORMAP = 1,
    LOCK_CURSOR = 2,
    LOCK_DIALOGS = 3, // also "dialog", "error"
    LOCK_MENUS = 4,
    LOCK_MESSAGES = 5,
    LOCK_MOVES = 6,
    LOCK_RECENT = 7,
    LOCK_SCREEN = 8,
};

// Numbers of the mark table (SP_MARK).
enum Mark_word {
    MARK_ALL = 1,
    MARK_BY = 2,
    MARK_CARDS = 3, // also "cds"
    MARK_FINDING = 4,
    MARK_WHERE = 5,
};

// Numbers of the mode table (SP_MODE).
enum Mode_word {
    MODE_APPEND = 0, // also "appending"
    MODE_NEITHER = 1,
    MODE_READ = 3,   // also "reading"
    MODE_WRITE = 4,  // also "writing"
    MODE_UPDATE = 5, // also "updating"
    MODE_TEXT = 6,
    MODE_BINARY = 7,
};

// Numbers of the move table (SP_MOVE).
enum Move_word {
    MOVE_MESSAGES = 1,
    MOVE_WAITING = 2,
};

// Numbers of the open table (SP_OPEN).
enum Open_word {
    OPEN_FOLDER = 1, // also "directory"
    OPEN_DRIVER = 2,
    OPEN_FILE = 3,
    OPEN_PRINTING = 5,
    OPEN_PROCESS = 6,
    OPEN_SOCKET = 7,
    OPEN_STDERR = 8,  // also "standarderror"
    OPEN_STDIN = 9,   // also "standardinput"
    OPEN_STDOUT = 10, // also "standardoutput"
};

// Numbers of the play table (SP_PLAY).
enum Play_word {
    PLAY_AUDIOCLIP = 1, // also "ac"
    PLAY_BACK = 2,
    PLAY_FORWARD = 3,
    PLAY_LOOPING = 4,
    PLAY_OPTIONS = 5,
    PLAY_PAUSE = 6,
    PLAY_PLAYER = 7,
    PLAY_RESUME = 8,
    PLAY_STEP = 9,
    PLAY_STOP = 10,
    PLAY_TEMPO = 11,
    PLAY_VIDEOCLIP = 12, // also "vc"
};

// Numbers of the record table (SP_RECORD).
enum Record_word {
    RECORD_BEST = 0,
    RECORD_BETTER = 1,
    RECORD_GOOD = 2,
    RECORD_QUALITY = 3,
    RECORD_SOUND = 4,
};

// Numbers of the reset table (SP_RESET).
enum Reset_word {
    RESET_CURSORS = 1,
    RESET_PAINT = 2,
    RESET_PRINTING = 3,
    RESET_TEMPLATEAUDIOCLIP = 4,
    RESET_TEMPLATEBUTTON = 5,
    RESET_TEMPLATECARD = 6,
    RESET_TEMPLATEEPS = 7,
    RESET_TEMPLATEFIELD = 8,
    RESET_TEMPLATEGRAPHIC = 9,
    RESET_TEMPLATEGROUP = 10,
    RESET_TEMPLATEIMAGE = 11,
    RESET_TEMPLATEPLAYER = 12,
    RESET_TEMPLATESCROLLBAR = 13,
    RESET_TEMPLATESTACK = 14,
    RESET_TEMPLATEVIDEOCLIP = 15,
};

// Numbers of the show table (SP_SHOW).
enum Show_word {
    SHOW_ALL = 1,
    SHOW_BACKGROUND = 3, // also "bg", "bkgnd"
    SHOW_BREAK = 4,      // also "page"
    SHOW_CARDS = 5,      // also "card", "cd", "cds"
    SHOW_GROUPS = 6,
    SHOW_MARKED = 7,
    SHOW_MENUBAR = 8,
    SHOW_MESSAGE = 9, // also "box", "msg"
    SHOW_TOOL = 10,   // also "pattern"
    SHOW_PICTURE = 11,
    SHOW_TASKBAR = 12,
    SHOW_TITLEBAR = 13,
    SHOW_WINDOW = 14,
};

// Numbers of the sort table (SP_SORT).
enum Sort_word {
    SORT_OF = 1, // also "in"
    SORT_BY = 2,
    SORT_LINES = 3,
    SORT_ITEMS = 4,
    SORT_MARKED = 5,
    SORT_CARDS = 6, // also "cds"
    SORT_TEXT = 7,
    SORT_NUMERIC = 8,
    SORT_INTERNATIONAL = 9,
    SORT_DATETIME = 10,
    SORT_ASCENDING = 11,
    SORT_DESCENDING = 12,
};

// Numbers of the ssl table (SP_SSL).
enum Ssl_word {
    SSL_CERTIFICATE = 1,
    SSL_VERIFICATION = 2,
};

// Numbers of the start table (SP_START).
enum Start_word {
    START_DRAG = 1,
    START_EDITING = 2,
    START_MOVING = 3,
    START_PLAYER = 4, // also "me"
    START_PLAYING = 5,
    START_RECORDING = 6,
    START_USING = 7, // also "library"
};

// Numbers of the unit table (SP_UNIT).
enum Unit_word {
    UNIT_CHARACTER = 1, // also "byte", "bytes", "char", "characters", "chars"
    UNIT_INT1 = 2,      // also "int1s"
    UNIT_INT2 = 3,      // also "int2s"
    UNIT_INT4 = 4,      // also "int4s"
    UNIT_INT8 = 5,      // also "int8s"
    UNIT_ITEM = 6,      // also "items"
    UNIT_LINE = 7,      // also "lines"
    UNIT_REAL4 = 8,     // also "real4s"
    UNIT_REAL8 = 9,     // also "real8s"
    UNIT_TOKEN = 10,    // also "tokens"
    UNIT_WORD = 11,     // also "words"
    UNIT_UINT1 = 12,    // also "uint1s"
    UNIT_UINT2 = 13,    // also "uint2s"
    UNIT_UINT4 = 14,    // also "uint4s"
    UNIT_UINT8 = 15,    // also "uint8s"
    UNIT_ELEMENT = 16,
    UNIT_KEY = 17,
};

// Numbers of the validation table (SP_VALIDATION).
enum Validation_word {
    VALIDATION_A = 0, // also "an"
    VALIDATION_AMONG = 1,
    VALIDATION_COLOR = 2,
    VALIDATION_DATE = 3,
    VALIDATION_INTEGER = 4,
    VALIDATION_BOOLEAN = 5, // also "logical"
    VALIDATION_NUMBER = 6,
    VALIDATION_POINT = 7,
    VALIDATION_RECT = 8, // also "rectangle"
    VALIDATION_ARRAY = 9,
};

// Numbers of the visual table (SP_VISUAL).
enum Visual_word {
    VISUAL_EFFECT = 1,
    VISUAL_CLOSE = 3,
    VISUAL_OPEN = 4,
    VISUAL_IN = 5,
    VISUAL_OUT = 6,
    VISUAL_DOWN = 7,
    VISUAL_LEFT = 8,
    VISUAL_RIGHT = 9,
    VISUAL_UP = 10,
    VISUAL_BOTTOM = 11,
    VISUAL_CENTER = 12,
    VISUAL_TOP = 13,
    VISUAL_BARN = 14,
    VISUAL_DOOR = 15,
    VISUAL_CHECKERBOARD = 16,
    VISUAL_DISSOLVE = 17,
    VISUAL_IRIS = 18,
    VISUAL_PLAIN = 19,
    VISUAL_PUSH = 20,
    VISUAL_REVEAL = 21,
    VISUAL_SCROLL = 22,
    VISUAL_SHRINK = 23,
    VISUAL_STRETCH = 24,
    VISUAL_VENETIAN = 25,
    VISUAL_BLINDS = 26,
    VISUAL_WIPE = 27,
    VISUAL_ZOOM = 28,
    VISUAL_VERY = 29,
    VISUAL_SLOW = 31, // also "slowly"
    VISUAL_NORMAL = 32,
    VISUAL_FAST = 33,
    VISUAL_TO = 35,
    VISUAL_FROM = 36,
    VISUAL_BLACK = 37,
    VISUAL_CARD = 38,
    VISUAL_GRAY = 39, // also "grey"
    VISUAL_INVERSE = 40,
    VISUAL_WHITE = 41,
    VISUAL_WITH = 42,
    VISUAL_SOUND = 43,
    VISUAL_OPTION = 45,
};
