// Chunk_term: the numbers of the chunk, ordinal and object words of references (factor-table
// types 13 and 28 and the go table). 7, 25-28 and 33-39 carry no word.
#pragma once

enum Chunk_term {
    CT_UNDEFINED = 0,
    CT_START = 1,
    CT_BACK = 2,
    CT_FORTH = 3,
    CT_FINISH = 4,
    CT_HOME = 5,
    CT_HELP = 6,
    CT_RECENT = 8,
    CT_THIS = 9, // also "current"
    CT_FIRST = 10,
    CT_SECOND = 11,
    CT_THIRD = 12,
    CT_FOURTH = 13,
    CT_FIFTH = 14,
    CT_SIXTH = 15,
    CT_SEVENTH = 16,
    CT_EIGHTH = 17,
    CT_NINTH = 18,
    CT_TENTH = 19,
    CT_LAST = 20,
    CT_NEXT = 21,
    CT_PREV = 22,   // "prev", "previous"
    CT_MIDDLE = 23, // "mid", "middle"
    CT_ANY = 24,
    CT_ID = 26,         // by id
    CT_EXPRESSION = 27, // by name or number
    CT_URL = 29,
    CT_URLHEADER = 30,
    CT_ALIAS = 31,
    CT_DOCUMENT = 32,
    CT_EXTENSION = 40,
    CT_STACK = 41, // also "project", "wd", "window"
    CT_AUDIO_CLIP = 42,
    CT_VIDEO_CLIP = 43,
    CT_BACKGROUND = 44,
    CT_CARD = 45,
    CT_MARKED = 46,
    CT_GROUP = 47,
    CT_LAYER = 48, // "control", "part", "layers"
    CT_BUTTON = 49,
    CT_MENU = 50,
    CT_SCROLLBAR = 51,
    CT_PLAYER = 52,
    CT_IMAGE = 53,
    CT_GRAPHIC = 54,
    CT_EPS = 55,
    CT_MAGNIFIER = 56,
    CT_COLOR_PALETTE = 57,
    CT_FIELD = 58,
    CT_WIDGET = 59,
    CT_ELEMENT = 60,
    CT_LINE = 61, // also "menuitem"
    CT_ITEM = 62,
    CT_WORD = 63,
    CT_TOKEN = 64,
    CT_CHARACTER = 65, // "char", "character", "byte"

    // Ranges the reference parser tests against.
    CT_ORDINAL_FIRST = CT_FIRST,
    CT_ORDINAL_LAST = CT_TENTH,
    CT_CONTROL = CT_LAYER,
    CT_CHAR = CT_CHARACTER,
};
