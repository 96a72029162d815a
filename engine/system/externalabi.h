/* The binary interface between the engine and an external library, readable by C and C++.

   A library exports "getXtable", which the engine calls once when it loads the library:

     void getXtable(KXXCallback *callbacks, void (*release)(void *), const char **name,
                    KXXHandlerRecord **table, void (**freefunc)(void *));

   callbacks is the engine's table of KXX_NCALLBACKS entries; release frees what the engine hands
   to the library (texts returned by callbacks); the library fills in its own name, its handler
   table (ended by a record whose name is "") and the function that frees the result texts its
   handlers return. */
#ifndef KX_EXTERNALABI_H
#define KX_EXTERNALABI_H

#ifdef __cplusplus
extern "C" {
#endif

/* A handler: the arguments (NUL-terminated texts) and their count; it sets the result text (or
   leaves it null), the pass flag and the error flag. */
typedef void (*KXXHandlerFunc)(char *args[], int nargs, char **result, int *pass, int *error);

/* One record of a library's handler table. type begins with "C" (command) or "F" (function). */
typedef struct {
    const char *name;
    const char *type;
    void *reserved1;
    KXXHandlerFunc handler;
    void *reserved2;
} KXXHandlerRecord;

/* Bytes that need not end with NUL. */
typedef struct {
    char *buffer;
    int length;
} KXXBytes;

/* An array's elements: count, values and NUL-terminated keys. */
typedef struct {
    int nelements;
    KXXBytes *values;
    char **keys;
} KXXArray;

/* A callback: three arguments and the status word (0 success, 1 failure, 2 any other outcome);
   a returned text is a new copy that the library frees with the engine's release function. */
typedef char *(*KXXCallback)(char *arg1, char *arg2, char *arg3, int *status);

enum {
    KXX_SET_IDLE_FUNC = 0,
    KXX_SET_IDLE_RATE = 2,
    KXX_CARD_MESSAGE = 3,
    KXX_MESSAGE = 4,
    KXX_EVAL_EXPR = 5,
    KXX_GET_GLOBAL = 6,
    KXX_SET_GLOBAL = 7,
    KXX_GET_FIELD_BY_NAME = 8,
    KXX_GET_FIELD_BY_NUM = 9,
    KXX_GET_FIELD_BY_ID = 10,
    KXX_SET_FIELD_BY_NAME = 11,
    KXX_SET_FIELD_BY_NUM = 12,
    KXX_SET_FIELD_BY_ID = 13,
    KXX_SHOW_IMAGE_BY_NAME = 14,
    KXX_SHOW_IMAGE_BY_NUM = 15,
    KXX_SHOW_IMAGE_BY_ID = 16,
    KXX_GET_VARIABLE = 17,
    KXX_SET_VARIABLE = 18,
    KXX_GET_VARIABLE_EX = 19,
    KXX_SET_VARIABLE_EX = 20,
    KXX_GET_ARRAY = 21,
    KXX_SET_ARRAY = 22,
    KXX_NCALLBACKS = 23
};

#ifdef __cplusplus
}
#endif

#endif
