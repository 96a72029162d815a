// Every script error code, by name: execution errors (added to KXeerror) and parse errors (added
// to KXperror). A code is named once here and nowhere else; the numbers are the ones scripts see
// in their error lists, so never renumber. Each row is X(name, number), in number order; a number
// given twice does not compile (see errorcodes.cpp).
#pragma once

// clang-format off

// Execution errors.
#define KX_EXEC_ERRORS(X) \
    X(EE_NOMEMORY, 1) \
    X(EE_RECURSION, 2) \
    X(EE_ABS_BADSOURCE, 3) \
    X(EE_ACCEPT_BADEXP, 4) \
    X(EE_AUDIOCLIP_BADLOUDNESS, 5) /* playLoudness not a number */ \
    X(EE_ACOS_BADSOURCE, 6) \
    X(EE_ACOS_DOMAIN, 7) \
    X(EE_ADD_BADARRAY, 8) \
    X(EE_ADD_BADDEST, 9) \
    X(EE_ADD_BADEXP, 10) \
    X(EE_ADD_CANTSET, 11) \
    X(EE_ADD_MISMATCH, 12) \
    X(EE_ALIASREFERENCE_BADSOURCE, 13) \
    X(EE_AND_BADLEFT, 14) \
    X(EE_AND_BADRIGHT, 15) \
    X(EE_BITAND_BADLEFT, 16) /* the left operand of "bitAnd" is not a number */ \
    X(EE_BITAND_BADRIGHT, 17) /* the right operand of "bitAnd" is not a number */ \
    X(EE_ANNUITY_BADPERIODS, 18) \
    X(EE_ANNUITY_BADRATE, 19) \
    X(EE_ANSWER_BADQUESTION, 20) /* answer file, folder or colour: the prompt or initial colour; ask file: the prompt */ \
    X(EE_ANSWER_BADRESPONSE, 21) /* answer: the prompt or a button; answer and ask file: the default path, filter or a type */ \
    X(EE_ANSWER_BADTITLE, 22) /* answer and ask: the title */ \
    X(EE_ARRAYOP_BADEXP, 23) /* split, combine, union, intersect: a bad delimiter or source, or no variable */ \
    X(EE_ASIN_BADSOURCE, 26) \
    X(EE_ASIN_DOMAIN, 27) \
    X(EE_ASK_BADREPLY, 29) /* ask: the prompt or the default */ \
    X(EE_ATAN2_BADY, 31) \
    X(EE_ATAN2_BADX, 32) \
    X(EE_ATAN2_DOMAIN, 33) \
    X(EE_ATAN_BADSOURCE, 34) \
    X(EE_ATAN_DOMAIN, 35) \
    X(EE_AVERAGE_BADPARAM, 36) \
    X(EE_BASE64DECODE_BADSOURCE, 37) \
    X(EE_BASE64ENCODE_BADSOURCE, 38) \
    X(EE_BASECONVERT_BADDESTBASE, 39) \
    X(EE_BASECONVERT_BADSOURCE, 40) \
    X(EE_BASECONVERT_BADSOURCEBASE, 41) \
    X(EE_BASECONVERT_NOTBASE, 42) \
    X(EE_BEEP_BADEXP, 44) \
    X(EE_BINARYDECODE_BADPARAM, 45) /* the variable for an item is missing or not a container */ \
    X(EE_BINARYDECODE_BADFORMAT, 46) /* unknown template letter */ \
    X(EE_BINARYDECODE_BADDEST, 47) /* no data, or a further variable missing or not a container */ \
    X(EE_BINARYDECODE_BADSOURCE, 48) /* the template */ \
    X(EE_BINARYENCODE_BADFORMAT, 49) /* a value that does not fit its letter, or an unknown letter */ \
    X(EE_BINARYENCODE_BADPARAM, 50) /* a value missing or failing */ \
    X(EE_BINARYENCODE_BADSOURCE, 51) /* the template */ \
    X(EE_BUTTON_BADMODIFIER, 52) /* acceleratorModifiers: a word other than shift, command, control, alt, option */ \
    X(EE_BUTTON_FAMILYNAN, 53) \
    X(EE_BUTTON_MENUBUTTONNAN, 54) \
    X(EE_BUTTON_MENUHISTORYNAN, 55) \
    X(EE_BUTTON_MENULINESNAN, 56) \
    X(EE_BUTTON_MNEMONICNAN, 57) \
    X(EE_CANCEL_IDNAN, 58) \
    X(EE_CHARTONUM_BADSOURCE, 59) \
    X(EE_CHOOSE_BADEXP, 60) \
    X(EE_CHOOSE_BADTOOL, 61) \
    X(EE_CHUNK_BADBACKGROUNDEXP, 62) \
    X(EE_CHUNK_BADCARDEXP, 63) \
    X(EE_CHUNK_BADCHAR, 64) \
    X(EE_CHUNK_NOTEXT, 65) /* the object has no chunk properties */ \
    X(EE_CHUNK_BADEXPRESSION, 66) \
    X(EE_CHUNK_BADITEM, 67) \
    X(EE_CHUNK_BADLINE, 68) \
    X(EE_CHUNK_BADOBJECTEXP, 69) \
    X(EE_CHUNK_BADRANGEEND, 70) \
    X(EE_CHUNK_BADRANGESTART, 71) \
    X(EE_CHUNK_BADSTACKEXP, 72) \
    X(EE_CHUNK_BADFIELDMARK, 73) /* a chunk of a field's text could not be marked */ \
    X(EE_CHUNK_BADTOKEN, 74) \
    X(EE_CHUNK_BADWORD, 75) \
    X(EE_CHUNK_CANTDELETE, 76) \
    X(EE_CHUNK_NOOBJECT, 77) \
    X(EE_CHUNK_CANTGETATTS, 78) \
    X(EE_CHUNK_BADCONTAINER, 79) \
    X(EE_CHUNK_BADSOURCE, 81) \
    X(EE_CHUNK_BADTEXT, 82) \
    X(EE_CHUNK_BADMARK, 83) \
    X(EE_CHUNK_CANTSETATTS, 84) \
    X(EE_CHUNK_CANTSETDEST, 85) \
    X(EE_CHUNK_NOBACKGROUND, 87) \
    X(EE_CHUNK_NOCARD, 88) \
    X(EE_CHUNK_NOCONTROL, 89) \
    X(EE_CHUNK_NOPROP, 90) \
    X(EE_CHUNK_NOSTACK, 91) \
    X(EE_CHUNK_NOTARGET, 92) \
    X(EE_CHUNK_NOTOPEN, 93) \
    X(EE_CHUNK_NOTEXTOBJECT, 94) \
    X(EE_CHUNK_NODESTINATION, 95) \
    X(EE_CHUNK_CANTREAD, 96) \
    X(EE_CHUNK_CANTSETOBJECT, 97) \
    X(EE_CLICK_ABORT, 98) \
    X(EE_CLICK_BADBUTTON, 99) \
    X(EE_CLICK_BADLOCATION, 100) \
    X(EE_CLICK_NAP, 101) \
    X(EE_CLICK_STACKNOTOPEN, 102) \
    X(EE_CLONE_BADNAME, 103) \
    X(EE_CLONE_CANTCLONE, 104) \
    X(EE_CLONE_LOCKED, 105) \
    X(EE_CLONE_NOTARGET, 106) \
    X(EE_CLOSE_BADNAME, 107) \
    X(EE_CLOSE_NOTASTACK, 108) \
    X(EE_COLORS_BADSELECTED, 109) /* a colour palette's selectedColor set to a text that is no colour */ \
    X(EE_COMPACT_NOTARGET, 110) \
    X(EE_COMPACT_NOTASTACK, 111) \
    X(EE_COMPOUND_BADPERIODS, 112) \
    X(EE_COMPOUND_BADRATE, 113) \
    X(EE_COMPRESS_BADSOURCE, 114) \
    X(EE_COMPRESS_ERROR, 115) /* compression failed */ \
    X(EE_CONCATSPACE_BADLEFT, 116) /* the left operand of "&&" fails */ \
    X(EE_CONCATSPACE_BADRIGHT, 117) /* the right operand of "&&" fails, or the result is too long */ \
    X(EE_CONCAT_BADLEFT, 118) /* the left operand of "&" fails */ \
    X(EE_CONCAT_BADRIGHT, 119) /* the right operand of "&" fails, or the result is too long */ \
    X(EE_CONTAINS_BADLEFT, 120) /* the left operand of "contains" fails */ \
    X(EE_CONTAINS_BADRIGHT, 121) /* the right operand of "contains" fails */ \
    X(EE_CONVERT_CANTGET, 122) \
    X(EE_CONVERT_CANTSET, 123) \
    X(EE_CLIPBOARD_BADMIX, 124) /* cut or copy: an object the destination cannot take */ \
    X(EE_CLIPBOARD_BADDEST, 125) \
    X(EE_CLIPBOARD_BADOBJ, 126) /* cut or copy: a reference that names no object, or an object that cannot go into a container */ \
    X(EE_COS_BADSOURCE, 129) \
    X(EE_COS_DOMAIN, 130) \
    X(EE_CREATE_BADBGORCARD, 131) \
    X(EE_CREATE_BADFILENAME, 132) \
    X(EE_CREATE_BADFILEEXP, 133) \
    X(EE_CREATE_LOCKED, 134) \
    X(EE_CROP_NOIMAGE, 135) /* crop: the image reference names no object */ \
    X(EE_CROP_NOTIMAGE, 136) /* crop: not an image, or an image showing a file */ \
    X(EE_CROP_BADRECT, 137) /* crop: the rectangle expression fails */ \
    X(EE_CROP_NAR, 138) /* crop: not four integers (the text follows) */ \
    X(EE_DECOMPRESS_BADSOURCE, 140) \
    X(EE_DECOMPRESS_NOTCOMPRESSED, 141) /* not gzip data */ \
    X(EE_DECOMPRESS_ERROR, 142) /* inflation failed */ \
    X(EE_DELETE_BADFILEEXP, 143) \
    X(EE_DELETE_NOOBJECT, 144) \
    X(EE_CHUNK_BADEXP, 145) \
    X(EE_DIVIDE_BADARRAY, 147) \
    X(EE_DIVIDE_BADDEST, 148) \
    X(EE_DIVIDE_BADEXP, 149) \
    X(EE_DIVIDE_CANTSET, 150) \
    X(EE_DIVIDE_MISMATCH, 151) \
    X(EE_DIVIDE_RANGE, 152) \
    X(EE_ARRAYOP_DIVZERO, 153) \
    X(EE_DIV_BADARRAY, 154) /* "div" with an array: an element is not a number */ \
    X(EE_DIV_BADLEFT, 155) /* the left operand of "div" is not a number */ \
    X(EE_DIV_BADRIGHT, 156) /* the right operand of "div" is not a number */ \
    X(EE_DIV_RIGHTARRAY, 157) /* the right operand of "div" is an array */ \
    X(EE_DIV_OVERFLOW, 158) /* the result of "div" is out of range */ \
    X(EE_DIV_ZERO, 159) /* "div" by zero */ \
    X(EE_DO_ABORT, 160) \
    X(EE_DO_BADCOMMAND, 161) \
    X(EE_DO_BADEXEC, 162) \
    X(EE_DO_BADEXP, 163) \
    X(EE_DO_BADLANG, 164) \
    X(EE_DO_BADLINE, 166) \
    X(EE_DO_NOTCOMMAND, 167) \
    X(EE_DOMENU_BADEXP, 169) \
    X(EE_DRAG_ABORT, 171) \
    X(EE_DRAG_BADBUTTON, 172) \
    X(EE_DRAG_BADENDLOC, 173) \
    X(EE_DRAG_ENDNAP, 174) \
    X(EE_DRAG_BADSTARTLOC, 175) \
    X(EE_DRAG_STARTNAP, 176) \
    X(EE_DRIVERNAMES_BADTYPE, 177) \
    X(EE_DRIVES_BADTYPE, 178) \
    X(EE_EDIT_BADTARGET, 179) \
    X(EE_ENCRYPT_BADSOURCE, 180) \
    X(EE_EQUAL_BADCOMPARE, 181) /* "=" cannot compare its operands */ \
    X(EE_EXP10_BADSOURCE, 182) \
    X(EE_EXP10_DOMAIN, 183) \
    X(EE_EXP1_BADSOURCE, 184) \
    X(EE_EXP1_DOMAIN, 185) \
    X(EE_EXP2_BADSOURCE, 186) \
    X(EE_EXP2_DOMAIN, 187) \
    X(EE_EXPORT_BADNAME, 188) /* export: the file or mask-file expression fails */ \
    X(EE_EXPORT_CANTOPEN, 189) /* export: the file cannot be created, or file access is off (with the path) */ \
    X(EE_EXPORT_CANTWRITE, 190) /* export: encoding failed (with the path), or the container cannot be set */ \
    X(EE_EXPORT_NOSELECTED, 191) /* export: no object, rectangle or window; no image to export */ \
    X(EE_EXPORT_NOTANIMAGE, 192) \
    X(EE_EXP_BADSOURCE, 195) \
    X(EE_EXP_DOMAIN, 196) \
    X(EE_EXTENTS_BADSOURCE, 197) \
    X(EE_EXPRESSION_LEFT, 198) \
    X(EE_EXPRESSION_RIGHT, 199) \
    X(EE_FIELD_BADTEXTATTS, 200) /* not a text attribute of a range of a field */ \
    X(EE_FIELD_HILITEDNAN, 201) /* hilitedLines of a field: an item is not a number */ \
    X(EE_FIELD_SCROLLBARWIDTHNAN, 202) /* scrollbarWidth of a field or group: not a number */ \
    X(EE_FIELD_SHIFTNAN, 203) /* textShift of a range of a field: not an integer */ \
    X(EE_FIELD_TABSNAN, 204) /* tabStops of a field: an item is not a number of at least 1 */ \
    X(EE_FILES_NOPERM, 205) /* files, folders, drives, driverNames, specialFolderPath: file access is off */ \
    X(EE_FILTER_CANTGET, 206) \
    X(EE_FILTER_CANTGETPATTERN, 207) \
    X(EE_FILTER_CANTSET, 208) \
    X(EE_FIND_BADSTRING, 209) \
    X(EE_FLIP_NOIMAGE, 210) \
    X(EE_FLIP_NOTIMAGE, 211) \
    X(EE_FLUSHEVENTS_BADTYPE, 212) \
    X(EE_FOCUS_BADOBJECT, 213) \
    X(EE_FONTNAMES_BADTYPE, 214) \
    X(EE_FONTSIZES_BADFONTNAME, 215) /* fontSizes and fontLanguage */ \
    X(EE_FONTSTYLES_BADFONTNAME, 216) \
    X(EE_FONTSTYLES_BADFONTSIZE, 217) \
    X(EE_FORMAT_BADSOURCE, 218) \
    X(EE_FUNCREF_BADHANDLER, 219) \
    X(EE_FUNCREF_BADPARAM, 220) \
    X(EE_FUNCTION_NAN, 222) \
    X(EE_GET_BADEXP, 223) \
    X(EE_GET_CANTSET, 224) \
    X(EE_GLOBALLOC_NAP, 225) \
    X(EE_GO_BADBACKGROUNDEXP, 226) \
    X(EE_GO_BADSTACKEXP, 228) \
    X(EE_GO_BADWINDOWEXP, 229) \
    X(EE_GO_CANTATTACH, 230) \
    X(EE_GO_NODEST, 231) \
    X(EE_GRAB_BADCHUNK, 232) \
    X(EE_SETTING_DASHES, 233) \
    X(EE_GREATERTHANEQUAL_BADCOMPARE, 234) /* ">=" cannot compare its operands */ \
    X(EE_GREATERTHAN_BADCOMPARE, 235) /* ">" cannot compare its operands */ \
    X(EE_GROUP_BADBACKSIZE, 236) /* backSize is not two integers */ \
    X(EE_GROUP_HILITEDNAN, 237) /* a hilited button number or id is not an unsigned integer */ \
    X(EE_GROUP_NOOBJ, 238) /* group: a target that is not a control on a card */ \
    X(EE_HANDLER_ABORT, 240) \
    X(EE_HANDLER_BADSTATEMENT, 241) \
    X(EE_HANDLER_BADPARAM, 242) \
    X(EE_HASMEMORY_BADAMOUNT, 244) \
    X(EE_HIDE_BADEFFECT, 245) \
    X(EE_HIDE_NOOBJ, 246) \
    X(EE_HOSTADDRESS_BADSOCKET, 247) \
    X(EE_HOSTATON_BADADDRESS, 248) \
    X(EE_HOSTNTOA_BADNAME, 250) \
    X(EE_IF_BADCOND, 252) \
    X(EE_IF_BADSTATEMENT, 253) \
    X(EE_IMAGE_BADPIXMAP, 254) /* a supplied pixmap is not of the depth needed */ \
    X(EE_IMAGE_HOTNAP, 255) /* hotSpot is not two integers */ \
    X(EE_IMAGE_IDNAN, 256) /* an image's id is not a number */ \
    X(EE_IMAGE_IDEXISTS, 257) /* another control of the stack has the id */ \
    X(EE_IMAGE_NOTOPEN, 258) /* the image is not open */ \
    X(EE_IMAGE_XHOTNAN, 259) /* xHot is not an integer */ \
    X(EE_IMAGE_YHOTNAN, 260) /* yHot is not an integer */ \
    X(EE_IMPORT_BADNAME, 261) /* a file, mask, rectangle, window or display expression fails; not a rectangle or window id */ \
    X(EE_IMPORT_CANTOPEN, 262) /* file access is off, or the file cannot be opened (with the path) */ \
    X(EE_IMPORT_CANTREAD, 263) /* the file is not of the kind asked for (with the path) */ \
    X(EE_IMPORT_LOCKED, 264) /* the default stack is locked against changes */ \
    X(EE_INSERT_BADTARGET, 265) \
    X(EE_INTERSECT_NOOBJECT, 267) \
    X(EE_IS_BADLEFT, 268) \
    X(EE_IS_BADRIGHT, 269) \
    X(EE_IS_BADCOMPARE, 270) \
    X(EE_IS_WITHIN_NAP, 271) /* the left of "is within" is not a point */ \
    X(EE_IS_WITHIN_NAR, 272) /* the right of "is within" is not a rectangle */ \
    X(EE_ISNUMBER_BADSOURCE, 273) \
    X(EE_ISOTOMAC_BADSOURCE, 274) \
    X(EE_ITEM_BADLEFT, 275) /* the left operand of "," fails */ \
    X(EE_ITEM_BADRIGHT, 276) /* the right operand of "," fails, or the result is too long */ \
    X(EE_KEYS_BADSOURCE, 277) \
    X(EE_KILL_BADNAME, 278) /* kill: no file and process access, or a bad process expression */ \
    X(EE_KILL_BADNUMBER, 279) \
    X(EE_LAUNCH_BADAPPEXP, 280) \
    X(EE_LENGTH_BADSOURCE, 281) \
    X(EE_LESSTHANEQUAL_BADCOMPARE, 282) /* "<=" cannot compare its operands */ \
    X(EE_LESSTHAN_BADCOMPARE, 283) /* "<" cannot compare its operands */ \
    X(EE_LN1_BADSOURCE, 284) \
    X(EE_LN1_DOMAIN, 285) \
    X(EE_LN_BADSOURCE, 286) \
    X(EE_LN_DOMAIN, 287) \
    X(EE_LOAD_BADURLEXP, 288) \
    X(EE_LOAD_BADMESSAGEEXP, 289) \
    X(EE_LOCALLOC_NAP, 290) \
    X(EE_LOG10_BADSOURCE, 291) \
    X(EE_LOG10_DOMAIN, 292) \
    X(EE_LOG2_BADSOURCE, 293) \
    X(EE_LOG2_DOMAIN, 294) \
    X(EE_LONGFILEPATH_BADSOURCE, 295) \
    X(EE_MACTOISO_BADSOURCE, 296) \
    X(EE_MARK_BADCARD, 297) /* the reference does not name a card */ \
    X(EE_MARK_BADSTRING, 298) \
    X(EE_MATCH_BADPARAM, 299) \
    X(EE_MATCH_BADPATTERN, 301) \
    X(EE_MATCH_BADSOURCE, 302) \
    X(EE_ARRAYOP_BADNUMBER, 303) \
    X(EE_MATRIXMULT_BADSOURCE, 304) \
    X(EE_MATRIXMULT_MISMATCH, 305) \
    X(EE_MAX_BADPARAM, 306) \
    X(EE_MCISENDSTRING_BADSOURCE, 307) \
    X(EE_MD5DIGEST_BADSOURCE, 308) \
    X(EE_MEDIAN_BADPARAM, 309) \
    X(EE_MERGE_BADINPUT, 310) \
    X(EE_MINUS_BADARRAY, 311) /* "-" with an array: an element is not a number */ \
    X(EE_MINUS_BADLEFT, 312) /* the left operand of "-" is not a number */ \
    X(EE_MINUS_BADRIGHT, 313) /* the right operand of "-" is not a number */ \
    X(EE_MINUS_RIGHTARRAY, 314) /* a number minus an array */ \
    X(EE_MINUS_OVERFLOW, 315) /* the result of "-" is out of range */ \
    X(EE_MIN_BADPARAM, 316) \
    X(EE_MOD_BADARRAY, 317) /* "mod" with an array: an element is not a number */ \
    X(EE_MOD_BADLEFT, 318) /* the left operand of "mod" is not a number */ \
    X(EE_MOD_BADRIGHT, 319) /* the right operand of "mod" is not a number */ \
    X(EE_MOD_RIGHTARRAY, 320) /* the right operand of "mod" is an array */ \
    X(EE_MOD_OVERFLOW, 321) /* the result of "mod" is out of range */ \
    X(EE_MOD_ZERO, 322) /* "mod" by zero */ \
    X(EE_MOUSE_BADSOURCE, 323) \
    X(EE_MOVE_ABORT, 324) \
    X(EE_MOVE_BADOBJECT, 325) \
    X(EE_MOVE_BADENDEXP, 326) \
    X(EE_MOVE_BADDURATION, 327) \
    X(EE_MOVE_DURATIONNAN, 328) \
    X(EE_MOVE_ENDNAP, 329) \
    X(EE_MOVE_BADSTARTEXP, 330) \
    X(EE_MOVE_STARTNAP, 331) \
    X(EE_MULTIPLY_BADARRAY, 332) \
    X(EE_MULTIPLY_BADDEST, 333) \
    X(EE_MULTIPLY_BADEXP, 334) \
    X(EE_MULTIPLY_CANTSET, 335) \
    X(EE_MULTIPLY_MISMATCH, 336) \
    X(EE_MULTIPLY_RANGE, 337) \
    X(EE_NOTEQUAL_BADCOMPARE, 338) /* "<>" cannot compare its operands */ \
    X(EE_NOT_BADRIGHT, 339) \
    X(EE_BITNOT_BADRIGHT, 340) \
    X(EE_NUMTOCHAR_BADSOURCE, 341) \
    X(EE_OBJECT_BADALIGN, 342) /* textAlign: not an alignment word */ \
    X(EE_OBJECT_BADCOLOR, 343) \
    X(EE_OBJECT_BADCOLORS, 344) \
    X(EE_OBJECT_CANTRELAYER, 345) \
    X(EE_OBJECT_BADSTYLE, 346) /* textStyle: a word that is no style word */ \
    X(EE_OBJECT_CANTDELETE, 347) \
    X(EE_OBJECT_GETNOPROP, 348) \
    X(EE_OBJECT_BADLAYER, 349) \
    X(EE_SETTING_SCREENMOUSELOC, 350) \
    X(EE_OBJECT_MARGINNAN, 351) /* a margin is not an integer */ \
    X(EE_OBJECT_NAB, 352) /* not a boolean */ \
    X(EE_OBJECT_HANDLER, 353) \
    X(EE_OBJECT_NAN, 354) \
    X(EE_OBJECT_NAP, 355) \
    X(EE_OBJECT_NAR, 356) \
    X(EE_OBJECT_BADPIXEL, 358) \
    X(EE_OBJECT_BADPATTERN, 359) \
    X(EE_OBJECT_SCRIPTEXECUTING, 360) \
    X(EE_OBJECT_NOTPROP, 361) /* not a property of this object */ \
    X(EE_OBJECT_BADHEIGHT, 362) /* textHeight: not an integer */ \
    X(EE_OBJECT_BADSIZE, 363) /* textSize: not an integer */ \
    X(EE_OFFSET_BADOFFSET, 364) \
    X(EE_OFFSET_BADPART, 365) \
    X(EE_OFFSET_BADWHOLE, 366) \
    X(EE_OPEN_BADMESSAGE, 367) \
    X(EE_OPEN_BADNAME, 368) /* also encrypt, decrypt and the RSA commands: a bad cipher, key, password, key size, salt or IV */ \
    X(EE_OPEN_NOPERM, 369) \
    X(EE_OR_BADLEFT, 370) \
    X(EE_OR_BADRIGHT, 371) \
    X(EE_BITOR_BADLEFT, 372) /* the left operand of "bitOr" is not a number */ \
    X(EE_BITOR_BADRIGHT, 373) /* the right operand of "bitOr" is not a number */ \
    X(EE_OVER_BADARRAY, 374) /* "/" with an array: an element is not a number */ \
    X(EE_OVER_BADLEFT, 375) /* the left operand of "/" is not a number */ \
    X(EE_OVER_BADRIGHT, 376) /* the right operand of "/" is not a number */ \
    X(EE_OVER_RIGHTARRAY, 377) /* the right operand of "/" is an array */ \
    X(EE_OVER_OVERFLOW, 378) /* the result of "/" is out of range */ \
    X(EE_OVER_ZERO, 379) /* "/" by zero */ \
    X(EE_PARAM_BADEXP, 380) \
    X(EE_PARAM_BADINDEX, 382) \
    X(EE_PEERADDRESS_BADSOCKET, 385) \
    X(EE_PLACE_ALREADY, 386) \
    X(EE_PLACE_NOBACKGROUND, 387) \
    X(EE_PLACE_NOCARD, 388) \
    X(EE_PLACE_NOTABACKGROUND, 389) \
    X(EE_PLACE_NOTACARD, 390) \
    X(EE_PLAY_BADCLIP, 391) \
    X(EE_PLAY_BADLOC, 392) \
    X(EE_PLAY_BADOPTIONS, 393) \
    X(EE_PLUS_BADLEFT, 394) /* the left operand of "+" is not a number */ \
    X(EE_PLUS_BADRIGHT, 395) /* the right operand of "+" is not a number */ \
    X(EE_PLUS_OVERFLOW, 396) /* the result of "+" is out of range */ \
    X(EE_POP_CANTSET, 397) \
    X(EE_POST_BADDESTEXP, 398) \
    X(EE_POST_BADSOURCEEXP, 399) \
    X(EE_POW_BADLEFT, 400) \
    X(EE_POW_BADRIGHT, 401) \
    X(EE_POW_OVERFLOW, 402) \
    X(EE_PRINT_CANTGETCOORD, 403) /* print: the from or to expression fails */ \
    X(EE_PRINT_CANTGETCOUNT, 404) /* print: the count fails or is not a number */ \
    X(EE_PRINT_CANTGETRECT, 405) /* print: the into rectangle fails */ \
    X(EE_PRINT_NOTACOORD, 408) /* print: a from or to value is not a point */ \
    X(EE_PRINT_NOTARECT, 409) /* print: the rectangle is not four integers */ \
    X(EE_PRINT_NOTACARD, 410) /* print: the object is neither a card nor a stack */ \
    X(EE_PRINT_NOTOPEN, 411) /* print: the stack to print is not open */ \
    X(EE_PRINT_NOTARGET, 412) /* print: the object cannot be found, or all and marked name no stack */ \
    X(EE_SETTING_ARCANGLE, 413) \
    X(EE_SETTING_BLINKRATE, 414) \
    X(EE_SETTING_BADCOLOR, 415) \
    X(EE_SETTING_COLORMAP, 416) \
    X(EE_PROPERTY_BADCOUNT, 418) \
    X(EE_SETTING_DRAGSPEED, 419) \
    X(EE_SETTING_EFFECTRATE, 420) \
    X(EE_SETTING_EXTENDKEY, 421) \
    X(EE_PROPERTY_BADKEY, 422) \
    X(EE_SETTING_GRIDSIZE, 423) \
    X(EE_SETTING_IDLERATE, 424) \
    X(EE_SETTING_LINESIZE, 425) \
    X(EE_SETTING_MOVESPEED, 426) \
    X(EE_SETTING_MULTISPACE, 427) \
    X(EE_SETTING_POLYSIDES, 428) \
    X(EE_SETTING_REPEATDELAY, 429) \
    X(EE_SETTING_REPEATRATE, 430) \
    X(EE_SETTING_DOUBLEDELTA, 431) \
    X(EE_SETTING_DOUBLETIME, 432) \
    X(EE_SETTING_ROUNDRADIUS, 433) \
    X(EE_SETTING_SLICES, 434) \
    X(EE_SETTING_STARTANGLE, 435) \
    X(EE_SETTING_TRACEDELAY, 436) \
    X(EE_SETTING_TRACESTACK, 437) \
    X(EE_SETTING_PRINTER, 438) \
    X(EE_SETTING_SYNCRATE, 439) \
    X(EE_SETTING_TOOLTIPDELAY, 440) \
    X(EE_SETTING_TYPINGRATE, 441) \
    X(EE_SETTING_USERLEVEL, 442) \
    X(EE_SETTING_BEEP, 443) \
    X(EE_SETTING_BRUSH, 444) \
    X(EE_SETTING_NOBRUSH, 445) \
    X(EE_SETTING_BRUSHPATTERN, 446) \
    X(EE_SETTING_NOBRUSHPATTERN, 447) \
    X(EE_PROPERTY_NOTANOBJECT, 448) \
    X(EE_PROPERTY_CANTSET, 449) \
    X(EE_SETTING_CURSOR, 450) \
    X(EE_SETTING_NOCURSOR, 451) \
    X(EE_SETTING_NOTBOOLEAN, 452) /* underlineLinks is not a boolean */ \
    X(EE_SETTING_NOTNUMBER, 453) \
    X(EE_SETTING_NODEFAULTSTACK, 454) \
    X(EE_SETTING_NOMENUBAR, 455) \
    X(EE_PROPERTY_CANTGET, 456) \
    X(EE_SETTING_CENTURYCUTOFF, 457) \
    X(EE_SETTING_PENPATTERN, 458) \
    X(EE_SETTING_NOPENPATTERN, 459) \
    X(EE_SETTING_RANDOMSEED, 460) \
    X(EE_SETTING_SOCKETTIMEOUT, 461) \
    X(EE_SETTING_UMASK, 462) \
    X(EE_PUSH_NOTACARD, 463) \
    X(EE_PUSH_NOTARGET, 464) \
    X(EE_PUT_BADEXP, 465) \
    X(EE_PUT_CANTSET, 466) \
    X(EE_PUT_CANTSETINTO, 467) \
    X(EE_QUERYREGISTRY_BADEXP, 468) \
    X(EE_RANDOM_BADSOURCE, 469) \
    X(EE_READ_ABORT, 470) \
    X(EE_READ_BADAT, 471) /* also encrypt, decrypt and the RSA commands: a bad source */ \
    X(EE_READ_BADCOND, 472) \
    X(EE_READ_BADTIME, 473) \
    X(EE_READ_TIMENAN, 475) \
    X(EE_READ_BADUNTIL, 476) \
    X(EE_READ_BADFOR, 478) \
    X(EE_RECORD_BADFILE, 480) \
    X(EE_SETTING_RECORDCOMPRESSION, 481) \
    X(EE_SETTING_RECORDINPUT, 482) \
    X(EE_REMOVE_NOOBJECT, 483) \
    X(EE_REMOVE_NOTABACKGROUND, 484) \
    X(EE_REMOVE_NOTACARD, 485) \
    X(EE_RENAME_BADSOURCE, 486) \
    X(EE_RENAME_BADDEST, 487) \
    X(EE_REPEAT_ABORT, 488) \
    X(EE_REPEAT_BADFORCOND, 489) \
    X(EE_REPEAT_BADSTATEMENT, 490) \
    X(EE_REPEAT_BADUNTILCOND, 491) \
    X(EE_REPEAT_BADWHILECOND, 492) \
    X(EE_REPEAT_BADWITHEND, 493) \
    X(EE_REPEAT_BADWITHSTART, 494) \
    X(EE_REPEAT_BADWITHSTEP, 495) \
    X(EE_REPEAT_BADWITHVAR, 496) \
    X(EE_REPLACE_CANTSET, 497) \
    X(EE_REPLACE_BADPATTERN, 498) \
    X(EE_REPLACE_BADREPLACEMENT, 499) \
    X(EE_REPLACE_BADCONTAINER, 500) \
    X(EE_REPLACETEXT_BADPATTERN, 501) \
    X(EE_REPLACETEXT_BADSOURCE, 502) \
    X(EE_REPLY_BADKEYWORD, 503) \
    X(EE_REPLY_BADEXP, 504) \
    X(EE_REQUEST_BADKEYWORD, 505) \
    X(EE_REQUEST_BADEXP, 506) \
    X(EE_REQUEST_BADPROGRAM, 507) \
    X(EE_REQUEST_NOPERM, 508) \
    X(EE_RESOURCES_BADPARAM, 509) \
    X(EE_RESOURCES_NOPERM, 510) \
    X(EE_RETURN_BADEXP, 511) \
    X(EE_REVERT_HOME, 512) \
    X(EE_ROTATE_NOIMAGE, 513) \
    X(EE_ROTATE_NOTIMAGE, 514) /* rotate: not an image, or an image showing a file */ \
    X(EE_ROTATE_BADANGLE, 515) \
    X(EE_ROUND_BADSOURCE, 516) \
    X(EE_SAVE_BADNOFILEEXP, 517) \
    X(EE_SAVE_NOFILEPERM, 518) \
    X(EE_SAVE_NOTARGET, 519) \
    X(EE_SAVE_NOTASTACK, 520) \
    X(EE_SEEK_BADNAME, 521) \
    X(EE_SEEK_BADWHERE, 522) \
    X(EE_SEEK_NOFILE, 523) \
    X(EE_SELECT_BADTARGET, 524) \
    X(EE_SELECTED_BADSOURCE, 525) \
    X(EE_SELECTEDBUTTON_BADFAMILY, 526) \
    X(EE_SELECTEDBUTTON_BADPARENT, 527) \
    X(EE_SEND_BADEXP, 529) \
    X(EE_SEND_BADINEXP, 530) \
    X(EE_SEND_BADPROGRAMEXP, 531) \
    X(EE_SEND_BADTARGET, 532) \
    X(EE_SEND_NOPERM, 533) \
    X(EE_SET_BADEXP, 534) \
    X(EE_SET_BADSET, 535) \
    X(EE_REGISTRY_NOPERM, 536) /* the registry functions: file access is off */ \
    X(EE_SETREGISTRY_BADEXP, 537) /* setRegistry, deleteRegistry, listRegistry: a bad argument */ \
    X(EE_SHELL_ABORT, 538) /* reading the output of a shell command or a wait for a process was interrupted */ \
    X(EE_SHELL_CANTRUN, 539) \
    X(EE_SHELL_BADSOURCE, 540) \
    X(EE_SHELL_NOPERM, 541) \
    X(EE_SHORTFILEPATH_BADSOURCE, 542) \
    X(EE_SHOW_BADEFFECT, 543) \
    X(EE_SHOW_BADLOCATION, 544) /* the object refuses the location */ \
    X(EE_SHOW_BADNUMBER, 545) \
    X(EE_SHOW_BADLOCATIONEXP, 546) \
    X(EE_SHOW_NOOBJ, 547) \
    X(EE_SIN_BADSOURCE, 548) \
    X(EE_SIN_DOMAIN, 549) \
    X(EE_SORT_BADTARGET, 550) /* the container's value cannot be evaluated */ \
    X(EE_SORT_CANTSORT, 551) \
    X(EE_SORT_NOTARGET, 552) \
    X(EE_SPECIALFOLDERPATH_BADPARAM, 553) \
    X(EE_SQRT_BADSOURCE, 554) \
    X(EE_SQRT_DOMAIN, 555) \
    X(EE_STACK_BADDECOR, 556) /* unknown decoration */ \
    X(EE_STACK_BADID, 557) /* id below the current one */ \
    X(EE_STACK_BADKEY, 558) /* wrong passkey */ \
    X(EE_SUBSTACKS_NOSTACK, 559) /* a substack name that names no stack */ \
    X(EE_STACK_CANTMAIN, 560) /* cannot become a substack */ \
    X(EE_STACK_NOTNUM, 561) /* not an unsigned number */ \
    X(EE_STACK_BADSIZE, 563) /* not a 16-bit size */ \
    X(EE_STACK_NOKEY, 564) /* the stack is not keyed */ \
    X(EE_STACK_NOMAIN, 565) /* no such stack */ \
    X(EE_STACK_NOTMAIN, 566) /* not a main stack */ \
    X(EE_START_BADTARGET, 568) \
    X(EE_START_LOCKED, 569) \
    X(EE_START_NOTABACKGROUND, 570) \
    X(EE_COMREF_BADPARAM, 572) \
    X(EE_COMREF_BADHANDLER, 573) \
    X(EE_STDDEV_BADPARAM, 574) \
    X(EE_STOP_BADTARGET, 575) \
    X(EE_STOP_NOTABACKGROUND, 576) \
    X(EE_SUBTRACT_BADARRAY, 577) \
    X(EE_SUBTRACT_BADDEST, 578) \
    X(EE_SUBTRACT_BADEXP, 579) \
    X(EE_SUBTRACT_CANTSET, 580) \
    X(EE_SUBTRACT_MISMATCH, 581) \
    X(EE_SUBWINDOW_BADEXP, 582) \
    X(EE_SUBWINDOW_BADOBJECT, 583) /* a button where a stack is needed */ \
    X(EE_SUM_BADPARAM, 584) \
    X(EE_SWITCH_BADCOND, 585) \
    X(EE_SWITCH_BADCASE, 586) \
    X(EE_SWITCH_BADSTATEMENT, 587) \
    X(EE_TAN_BADSOURCE, 588) \
    X(EE_TAN_DOMAIN, 589) \
    X(EE_TEXTHEIGHTSUM_NOOBJECT, 590) \
    X(EE_THERE_BADSOURCE, 591) \
    X(EE_THROW_BADERROR, 592) \
    X(EE_TIMES_BADARRAY, 593) /* "*" with an array: an element is not a number */ \
    X(EE_TIMES_BADLEFT, 594) /* the left operand of "*" is not a number */ \
    X(EE_TIMES_BADRIGHT, 595) /* the right operand of "*" is not a number */ \
    X(EE_TIMES_OVERFLOW, 596) /* the result of "*" is out of range */ \
    X(EE_TOLOWER_BADSOURCE, 597) \
    X(EE_TOPSTACK_BADSOURCE, 598) \
    X(EE_TOUPPER_BADSOURCE, 599) \
    X(EE_TRANSPOSE_BADSOURCE, 600) \
    X(EE_TRANSPOSE_MISMATCH, 601) \
    X(EE_TRUNC_BADSOURCE, 602) \
    X(EE_TRY_BADSTATEMENT, 603) \
    X(EE_TYPE_ABORT, 604) \
    X(EE_TYPE_BADSTRINGEXP, 605) \
    X(EE_UNGROUP_NOGROUP, 606) \
    X(EE_UNGROUP_NOTAGROUP, 607) \
    X(EE_UNIDECODE_BADLANGUAGE, 608) \
    X(EE_UNIDECODE_BADSOURCE, 609) \
    X(EE_UNIENCODE_BADLANGUAGE, 610) \
    X(EE_UNIENCODE_BADSOURCE, 611) \
    X(EE_UNLOAD_BADURLEXP, 612) \
    X(EE_UNLOCK_BADEFFECT, 613) \
    X(EE_URLDECODE_BADSOURCE, 614) \
    X(EE_URLENCODE_BADSOURCE, 615) \
    X(EE_URLSTATUS_BADURL, 616) \
    X(EE_VALUE_BADSOURCE, 617) \
    X(EE_VALUE_ERROR, 618) \
    X(EE_VALUE_BADOBJECT, 619) \
    X(EE_VARREF_SUBSCRIPT, 620) /* a subscript cannot be evaluated or is not a list from 1 */ \
    X(EE_DELIMITER_BADCHAR, 621) \
    X(EE_VALUE_NAN, 622) \
    X(EE_VISUALEFFECT_BADEXP, 623) \
    X(EE_BEEP_INTERRUPTED, 624) \
    X(EE_WAIT_BADEXP, 625) \
    X(EE_WAIT_NAN, 626) \
    X(EE_WITHIN_NOCONTROL, 627) \
    X(EE_WITHIN_BADPOINT, 628) \
    X(EE_WRITE_BADEXP, 629) \
    X(EE_BITXOR_BADLEFT, 630) /* the left operand of "bitXor" is not a number */ \
    X(EE_BITXOR_BADRIGHT, 631) /* the right operand of "bitXor" is not a number */ \
    X(EE_SETTING_STACKFILEVERSION, 632) \
    X(EE_EXTERNAL_EXCEPTION, 634) /* an external library reported an error; the token is its text */ \
    X(EE_EXPORT_EMPTYSNAPSHOT, 635) /* export snapshot: the snapshot gave no image */ \
    X(EE_IMPORT_EMPTYSNAPSHOT, 636) /* import snapshot: an object snapshot gave no image */ \
    X(EE_SETTING_DRAGACTION, 637) \
    X(EE_SETTING_DRAGIMAGEOFFSET, 638) \
    X(EE_SETTING_DRAGDELTA, 639) \
    X(EE_CLIPBOARD_BADTEXT, 640) /* cut or copy: text among several targets */ \
    X(EE_CLIPBOARD_NOTFIELDTEXT, 641) /* cut or copy: text that is not field text */ \
    X(EE_WRAP_BADARRAY, 642) /* "wrap" with an array: an element is not a number */ \
    X(EE_WRAP_BADLEFT, 643) /* the left operand of "wrap" is not a number */ \
    X(EE_WRAP_BADRIGHT, 644) /* the right operand of "wrap" is not a number */ \
    X(EE_WRAP_RIGHTARRAY, 645) /* the right operand of "wrap" is an array */ \
    X(EE_WRAP_OVERFLOW, 646) /* the result of "wrap" is out of range */ \
    X(EE_WRAP_ZERO, 647) /* "wrap" by zero */ \
    X(EE_BEGINSENDS_BADRIGHT, 648) /* the right operand of "begins with" or "ends with" fails */ \
    X(EE_BEGINSENDS_BADLEFT, 649) /* the left operand of "begins with" or "ends with" fails */ \
    X(EE_GRADIENT_BADFLAG, 658) /* a gradient's mirror or wrap: not true or false */ \
    X(EE_GRAPHIC_BADFILLRULE, 659) /* fillRule: not none, nonzero or evenodd */ \
    X(EE_GRADIENT_BADTYPE, 660) \
    X(EE_GRADIENT_BADRAMP, 661) /* a ramp line with a malformed number */ \
    X(EE_GRADIENT_BADPOINT, 662) /* from, to or via: not two integers */ \
    X(EE_GRADIENT_BADQUALITY, 663) \
    X(EE_GRADIENT_BADPROPERTY, 664) /* no gradient property of that name, or not a whole gradient */ \
    X(EE_GRAPHIC_BADCAPSTYLE, 665) \
    X(EE_GRAPHIC_BADJOINSTYLE, 666) \
    X(EE_BYTETONUM_BADSOURCE, 667) \
    X(EE_NUMTOBYTE_BADSOURCE, 668) \
    X(EE_ARRAYENCODE_BADSOURCE, 669) \
    X(EE_ARRAYENCODE_FAILED, 670) \
    X(EE_ARRAYDECODE_BADSOURCE, 671) \
    X(EE_ARRAYDECODE_FAILED, 672) \
    X(EE_OBJECT_BADBEHAVIOR, 673) /* behavior: not a reference to another button */ \
    X(EE_DISPATCH_BADMESSAGEEXP, 674) \
    X(EE_DISPATCH_BADCOMMAND, 675) \
    X(EE_DISPATCH_BADTARGET, 676) \
    X(EE_QUERYREGISTRY_BADDEST, 677) \

// Parse errors.
#define KX_PARSE_ERRORS(X) \
    X(PE_OBJECT_NAME, 1) \
    X(PE_ABS_BADPARAM, 3) \
    X(PE_ACCEPT_BADEXP, 4) \
    X(PE_ACOS_BADPARAM, 5) \
    X(PE_ADD_BADDEST, 6) \
    X(PE_ADD_BADEXP, 7) \
    X(PE_ADD_NOTO, 8) \
    X(PE_ALIASREFERENCE_BADPARAM, 9) /* also httpProxyForURL: not two or three arguments */ \
    X(PE_ANNUITY_BADPARAM, 10) \
    X(PE_ANSWER_NOSETUP, 11) /* answer: "page" not followed by "setup" */ \
    X(PE_ANSWER_BADRESPONSE, 12) /* answer and ask: the type's clauses, or "as" without "sheet" */ \
    X(PE_ANSWER_BADTITLE, 13) /* answer and ask: the title */ \
    X(PE_ARRAYOP_BADARRAY, 14) /* split, combine, union, intersect: the first operand is not a variable */ \
    X(PE_ARRAYOP_NOWITH, 15) \
    X(PE_ARRAYOP_BADEXP, 16) \
    X(PE_ASIN_BADPARAM, 18) \
    X(PE_ASK_BADQUESTION, 19) \
    X(PE_ASK_BADREPLY, 20) /* the default, the filter or a type, or "with" then neither "filter" nor "type" */ \
    X(PE_ATAN2_BADPARAM, 22) \
    X(PE_ATAN_BADPARAM, 23) \
    X(PE_AVERAGE_BADPARAM, 24) \
    X(PE_BASE64DECODE_BADPARAM, 25) \
    X(PE_BASE64ENCODE_BADPARAM, 26) \
    X(PE_BASECONVERT_BADPARAM, 27) \
    X(PE_BINARYDECODE_BADPARAM, 28) \
    X(PE_BINARYENCODE_BADPARAM, 29) \
    X(PE_CANCEL_BADEXP, 30) \
    X(PE_CHARTONUM_BADPARAM, 31) \
    X(PE_CHOOSE_BADEXP, 32) \
    X(PE_CHOOSE_NOTOKEN, 33) /* also reset: nothing follows the command word */ \
    X(PE_CHUNK_BADCHUNK, 34) \
    X(PE_CHUNK_NOTCONTAINER, 35) \
    X(PE_CHUNK_BADEXP, 36) \
    X(PE_CHUNK_BADORDER, 37) \
    X(PE_CHUNK_BADPREP, 38) \
    X(PE_CHUNK_BADRANGE, 39) \
    X(PE_CHUNK_NOCHUNK, 41) \
    X(PE_CHUNK_BADRANGEEND, 42) \
    X(PE_CHUNK_BADPOS, 43) \
    X(PE_CHUNK_BADDESTINATION, 44) \
    X(PE_CLICK_BADBUTTONEXP, 45) \
    X(PE_CLICK_BADLOCATIONEXP, 46) \
    X(PE_CLICK_NOAT, 47) \
    X(PE_CLONE_BADCHUNK, 48) \
    X(PE_CLONE_BADNAME, 49) \
    X(PE_CLOSE_BADEXP, 50) \
    X(PE_CLOSE_BADNAME, 51) \
    X(PE_CLOSE_NOTYPE, 52) \
    X(PE_COMPACT_NOTARGET, 53) \
    X(PE_COMPRESS_BADPARAM, 54) \
    X(PE_COMPOUND_BADPARAM, 55) \
    X(PE_CONSTANT_NOVALUE, 56) \
    X(PE_CONSTANT_NOEQUAL, 57) \
    X(PE_CONVERT_NOTAND, 58) /* "and" after an incomplete form */ \
    X(PE_CONVERT_NOCONTAINER, 59) \
    X(PE_CONVERT_NOFORMAT, 60) \
    X(PE_CONVERT_BADFORMAT, 61) \
    X(PE_CONVERT_NOTO, 62) \
    X(PE_CLIPBOARD_BADDEST, 63) \
    X(PE_COS_BADPARAM, 64) \
    X(PE_CREATE_BADBGORCARD, 65) \
    X(PE_CREATE_BADTARGET, 66) \
    X(PE_CREATE_BADTYPE, 67) \
    X(PE_CREATE_NOTO, 68) \
    X(PE_CREATE_NOPATH, 69) \
    X(PE_CREATE_NOTTYPE, 70) \
    X(PE_CREATE_NOTYPE, 71) \
    X(PE_CROP_BADIMAGE, 72) \
    X(PE_CROP_BADRECT, 73) \
    X(PE_DECOMPRESS_BADPARAM, 74) \
    X(PE_DEFINE_BADOBJECT, 75) \
    X(PE_DEFINE_BADNAME, 76) \
    X(PE_DELETE_BADFILEEXP, 77) \
    X(PE_DELETE_BADVAR, 78) \
    X(PE_CHANGEPROP_BADTARGET, 79) \
    X(PE_DIVIDE_BADDEST, 80) \
    X(PE_DIVIDE_BADEXP, 81) \
    X(PE_DIVIDE_NOBY, 82) \
    X(PE_DO_BADEXP, 83) \
    X(PE_DO_BADLANG, 84) \
    X(PE_DOMENU_BADEXP, 85) \
    X(PE_DRAG_BADBUTTONEXP, 86) \
    X(PE_DRAG_BADENDLOCEXP, 87) \
    X(PE_DRAG_BADSTARTLOCEXP, 88) \
    X(PE_DRAG_NOFROM, 89) \
    X(PE_DRAG_NOTO, 90) \
    X(PE_DRIVERNAMES_BADPARAM, 91) \
    X(PE_DRIVES_BADPARAM, 92) \
    X(PE_EDIT_NOOF, 93) \
    X(PE_EDIT_NOPROPERTY, 94) \
    X(PE_EDIT_BADTARGET, 95) \
    X(PE_ENCRYPT_BADPARAM, 96) \
    X(PE_EXIT_BADDEST, 97) \
    X(PE_EXIT_NODEST, 98) \
    X(PE_EXP10_BADPARAM, 99) \
    X(PE_EXP1_BADPARAM, 100) \
    X(PE_EXP2_BADPARAM, 101) \
    X(PE_EXPORT_BADFILENAME, 102) \
    X(PE_EXPORT_BADMASKNAME, 103) \
    X(PE_EXPORT_BADTYPE, 104) /* a bad object, rectangle or display expression, or an unknown format after as */ \
    X(PE_EXPORT_BADCONTAINER, 105) \
    X(PE_EXPORT_NOMASK, 106) \
    X(PE_EXPORT_NOTO, 107) \
    X(PE_EXPORT_NOTYPE, 108) \
    X(PE_EXPRESSION_CHUNK, 109) \
    X(PE_EXPRESSION_FUNCTION, 110) \
    X(PE_EXPRESSION_OPERAND, 112) \
    X(PE_EXPRESSION_UNARY, 113) \
    X(PE_EXPRESSION_MISSING, 114) \
    X(PE_EXPRESSION_NOLEFT, 115) \
    X(PE_EXPRESSION_PAREN, 116) \
    X(PE_EXPRESSION_FACTOR, 117) \
    X(PE_EXPRESSION_NOTNUMBER, 118) \
    X(PE_EXPRESSION_FOLLOW, 119) \
    X(PE_EXP_BADPARAM, 120) \
    X(PE_EXTENTS_BADPARAM, 121) \
    X(PE_FACTOR_BADPARAM, 122) \
    X(PE_FACTOR_NOOF, 123) \
    X(PE_FACTOR_NOLPAREN, 124) \
    X(PE_FACTOR_NORPAREN, 125) \
    X(PE_FACTOR_NOTSEP, 126) \
    X(PE_FILTER_BADDEST, 127) \
    X(PE_FILTER_BADEXP, 128) \
    X(PE_FILTER_NOWITH, 129) \
    X(PE_FIND_BADFIELD, 130) /* the field after "in" */ \
    X(PE_FIND_BADSTRING, 131) \
    X(PE_FIND_NOSTRING, 132) \
    X(PE_FLIP_BADIMAGE, 133) \
    X(PE_FLIP_NODIR, 134) \
    X(PE_FLUSHEVENTS_BADPARAM, 135) \
    X(PE_FOCUS_BADOBJECT, 136) \
    X(PE_FONTNAMES_BADPARAM, 137) \
    X(PE_FONTSIZES_BADPARAM, 138) /* fontSizes and fontLanguage */ \
    X(PE_FONTSTYLES_BADPARAM, 139) \
    X(PE_FORMAT_BADPARAM, 140) \
    X(PE_FACTOR_NOTFUNCTION, 141) \
    X(PE_FACTOR_BADTARGET, 142) \
    X(PE_FUNCREF_BADPARAMS, 143) \
    X(PE_PROPERTY_NOTFUNCTION, 144) \
    X(PE_PROPERTY_NOTFACTOR, 145) \
    X(PE_PROPERTY_NOFUNCTION, 146) \
    X(PE_GET_BADEXP, 147) \
    X(PE_GLOBAL_BADNAME, 148) \
    X(PE_GLOBALLOC_BADPOINT, 149) \
    X(PE_GO_BADCHUNKTYPE, 150) \
    X(PE_GO_BADCHUNKEXP, 151) \
    X(PE_GO_BADCHUNKORDER, 152) \
    X(PE_GO_BADPREP, 156) \
    X(PE_GO_BADWINDOW, 157) \
    X(PE_GO_DUPCHUNK, 159) \
    X(PE_GO_NODEST, 160) \
    X(PE_GO_BADMODE, 161) \
    X(PE_GRAB_BADCHUNK, 162) \
    X(PE_SCRIPT_BADCHAR, 163) \
    X(PE_SCRIPT_BADHANDLER, 165) \
    X(PE_HANDLER_BADCOMMAND, 166) \
    X(PE_HANDLER_BADEND, 167) \
    X(PE_HANDLER_BADNAME, 169) \
    X(PE_HANDLER_BADPARAM, 170) \
    X(PE_HANDLER_BADPARAMEOL, 171) \
    X(PE_SCRIPT_BADDECLARATION, 172) \
    X(PE_HANDLER_BADLINE, 173) \
    X(PE_HANDLER_NOEND, 174) \
    X(PE_HANDLER_NONAME, 175) \
    X(PE_HANDLER_NOTCOMMAND, 176) \
    X(PE_HASMEMORY_BADPARAM, 177) \
    X(PE_HIDE_BADEFFECT, 178) \
    X(PE_HIDE_BADTARGET, 179) \
    X(PE_HOSTADDRESS_BADSOCKET, 180) \
    X(PE_HOSTATON_BADADDRESS, 181) \
    X(PE_HOSTNTOA_BADNAME, 183) \
    X(PE_IF_BADCONDITION, 184) \
    X(PE_IF_BADEOL, 185) \
    X(PE_IF_BADSTATEMENT, 186) \
    X(PE_IF_BADTYPE, 187) \
    X(PE_IF_NOTCOMMAND, 188) \
    X(PE_IF_WHICHBRANCH, 189) \
    X(PE_IF_BADEND, 190) \
    X(PE_IMPORT_BADFILENAME, 191) /* a bad file, rectangle, window or display expression, or snapshot object */ \
    X(PE_IMPORT_BADMASKNAME, 192) \
    X(PE_IMPORT_BADTYPE, 193) /* the word after import is not a kind */ \
    X(PE_IMPORT_NOFILE, 194) \
    X(PE_IMPORT_NOFROM, 195) \
    X(PE_IMPORT_NOMASK, 196) /* nothing after with */ \
    X(PE_IMPORT_NOTYPE, 197) \
    X(PE_INSERT_BADOBJECT, 198) \
    X(PE_INSERT_NOINTO, 199) \
    X(PE_INSERT_NOPLACE, 200) \
    X(PE_INSERT_NOSCRIPT, 201) \
    X(PE_INTERSECT_BADOBJECT, 202) \
    X(PE_IS_BADAMONGTYPE, 203) \
    X(PE_IS_BADVALIDTYPE, 204) \
    X(PE_IS_NORIGHT, 205) \
    X(PE_IS_NOVALIDTYPE, 206) \
    X(PE_ISNUMBER_BADPARAM, 207) \
    X(PE_ISOTOMAC_BADPARAM, 208) \
    X(PE_KEYS_BADPARAM, 209) \
    X(PE_KILL_BADNAME, 210) \
    X(PE_KILL_NOPROCESS, 211) \
    X(PE_LAUNCH_BADAPPEXP, 212) \
    X(PE_LENGTH_BADPARAM, 213) \
    X(PE_LN1_BADPARAM, 214) \
    X(PE_LN_BADPARAM, 215) \
    X(PE_LOAD_BADURLEXP, 216) \
    X(PE_LOAD_BADMESSAGEEXP, 217) \
    X(PE_LOCAL_BADVALUE, 218) \
    X(PE_LOCAL_BADNAME, 219) \
    X(PE_LOCAL_SHADOW, 220) \
    X(PE_LOCALLOC_BADPOINT, 221) \
    X(PE_LOCK_NOTYPE, 222) \
    X(PE_LOCK_NOTTYPE, 223) \
    X(PE_LOG10_BADPARAM, 224) \
    X(PE_LOG2_BADPARAM, 225) \
    X(PE_LONGFILEPATH_BADPARAM, 226) \
    X(PE_MACTOISO_BADPARAM, 227) \
    X(PE_MARK_BADFIELD, 228) /* the field after "in" */ \
    X(PE_MARK_BADSTRING, 229) /* the text after "finding" */ \
    X(PE_MARK_BADWHERE, 230) \
    X(PE_MARK_NOWHERE, 231) /* nothing after "cards" */ \
    X(PE_MARK_NOCARDS, 232) /* nothing to mark, or "all" without "cards" */ \
    X(PE_MARK_NOFINDING, 233) /* "by" without "finding" */ \
    X(PE_MARK_NOSTRING, 234) /* nothing after "finding" */ \
    X(PE_MARK_NOTWHEREORBY, 235) /* "cards" not followed by "where" or "by" */ \
    X(PE_MARK_BADCARD, 236) \
    X(PE_MATCH_BADPARAM, 237) \
    X(PE_MATRIXMULT_BADPARAM, 238) \
    X(PE_MAX_BADPARAM, 239) \
    X(PE_MCISENDSTRING_BADPARAM, 240) \
    X(PE_MD5DIGEST_BADPARAM, 241) \
    X(PE_ME_THE, 242) \
    X(PE_MEDIAN_BADPARAM, 243) \
    X(PE_MERGE_BADPARAM, 244) \
    X(PE_MIN_BADPARAM, 245) \
    X(PE_MOUSE_BADPARAM, 246) \
    X(PE_MOVE_BADCHUNK, 247) \
    X(PE_MOVE_BADENDEXP, 248) \
    X(PE_MOVE_BADSTARTEXP, 249) \
    X(PE_MOVE_BADWITHOUT, 250) \
    X(PE_MOVE_NOTO, 251) \
    X(PE_MULTIPLY_BADDEST, 252) \
    X(PE_MULTIPLY_BADEXP, 253) \
    X(PE_MULTIPLY_NOBY, 254) \
    X(PE_NEXT_NOREPEAT, 255) \
    X(PE_NEXT_NOTREPEAT, 256) \
    X(PE_NUMTOCHAR_BADPARAM, 257) \
    X(PE_OFFSET_BADPARAMS, 258) \
    X(PE_OPEN_BADMESSAGE, 259) \
    X(PE_OPEN_BADMODE, 260) \
    X(PE_OPEN_BADNAME, 261) \
    X(PE_OPEN_BADTYPE, 262) \
    X(PE_OPEN_NOMODE, 263) \
    X(PE_OPEN_NOTYPE, 264) \
    X(PE_PARAM_BADEXP, 265) \
    X(PE_PARAM_BADPARAM, 266) \
    X(PE_SCRIPT_BADSPACE, 267) \
    X(PE_SCRIPT_BADQUOTE, 268) \
    X(PE_PASS_NOMESSAGE, 269) \
    X(PE_PEERADDRESS_BADSOCKET, 271) \
    X(PE_PLACE_NOBACKGROUND, 272) \
    X(PE_PLACE_NOCARD, 273) \
    X(PE_PLAY_BADCLIP, 274) \
    X(PE_PLAY_BADLOC, 275) \
    X(PE_PLAY_BADOPTIONS, 276) \
    X(PE_PLAY_BADTEMPO, 277) \
    X(PE_PLAY_BADSTACK, 278) \
    X(PE_POP_BADCHUNK, 279) \
    X(PE_POP_BADPREP, 280) \
    X(PE_POP_NOTYPE, 281) \
    X(PE_POST_BADSOURCEEXP, 282) \
    X(PE_POST_NOTO, 283) \
    X(PE_POST_BADDESTEXP, 284) \
    X(PE_PRINT_BADTARGET, 285) /* print: all or marked without cards, or a bad object */ \
    X(PE_PRINT_BADFROMEXP, 286) \
    X(PE_PRINT_BADRECTEXP, 287) \
    X(PE_PRINT_NOTO, 288) \
    X(PE_PRINT_BADTOEXP, 289) \
    X(PE_CHUNK_BADREFERENCE, 290) \
    X(PE_PROPERTY_BADINDEX, 291) \
    X(PE_PROPERTY_NOTIDNAME, 292) \
    X(PE_PROPERTY_NOOF, 293) \
    X(PE_PROPERTY_MISSINGTARGET, 294) \
    X(PE_PROPERTY_NOPROP, 295) \
    X(PE_PROPERTY_NOTAPROP, 296) \
    X(PE_CHUNK_NOOF, 297) \
    X(PE_PROPERTY_CANTCOUNT, 298) \
    X(PE_PUSH_BADEXP, 299) \
    X(PE_PUT_BADCHUNK, 300) \
    X(PE_PUT_BADEXP, 301) \
    X(PE_PUT_BADPREP, 302) \
    X(PE_QUERYREGISTRY_BADPARAM, 303) \
    X(PE_RANDOM_BADPARAM, 304) \
    X(PE_READ_BADAT, 305) \
    X(PE_READ_BADCOND, 306) \
    X(PE_READ_BADMESS, 307) \
    X(PE_READ_BADNAME, 308) \
    X(PE_READ_BADTYPE, 309) \
    X(PE_READ_NOCOND, 310) \
    X(PE_READ_NOFROM, 311) \
    X(PE_READ_NOTCOND, 312) \
    X(PE_READ_NOTYPE, 313) \
    X(PE_RECORD_BADFILE, 314) \
    X(PE_REMOVE_BADOBJECT, 315) \
    X(PE_REMOVE_NOFROM, 316) \
    X(PE_REMOVE_NOPLACE, 317) \
    X(PE_RENAME_BADEXP, 318) \
    X(PE_REPEAT_BADCOMMAND, 319) \
    X(PE_REPEAT_BADCOND, 320) \
    X(PE_REPEAT_BADEOL, 321) \
    X(PE_REPEAT_BADFORM, 322) \
    X(PE_REPEAT_BADHEADEREOL, 323) \
    X(PE_REPEAT_BADSTATEMENT, 325) \
    X(PE_REPEAT_BADTOKEN, 326) \
    X(PE_REPEAT_BADWITHEND, 327) \
    X(PE_REPEAT_BADWITHSTART, 328) \
    X(PE_REPEAT_BADWITHVAR, 330) \
    X(PE_REPEAT_NODOWNTO, 331) \
    X(PE_REPEAT_NOEQUALS, 332) \
    X(PE_REPEAT_NOIN, 333) \
    X(PE_REPEAT_NOTCOMMAND, 334) \
    X(PE_REPEAT_NOTEQUALS, 335) \
    X(PE_REPEAT_NOTTO, 336) \
    X(PE_REPEAT_NOTWITHTO, 337) \
    X(PE_REPEAT_NOWITHVAR, 338) \
    X(PE_REPEAT_BADEND, 339) \
    X(PE_REPLACE_BADCONTAINER, 340) \
    X(PE_REPLACE_BADEXP, 341) \
    X(PE_REPLACETEXT_BADPATTERN, 342) \
    X(PE_REPLY_BADEXP, 343) \
    X(PE_REPLY_BADKEYWORD, 344) \
    X(PE_REQUEST_BADEXP, 345) \
    X(PE_REQUEST_NOPROGRAM, 346) \
    X(PE_REQUEST_NOTYPE, 347) \
    X(PE_REQUEST_BADTYPE, 348) \
    X(PE_RESET_BADWHAT, 349) \
    X(PE_RESOURCES_BADPARAM, 350) \
    X(PE_RETURN_BADEXP, 351) \
    X(PE_ROTATE_BADIMAGE, 352) \
    X(PE_ROTATE_BADANGLE, 353) \
    X(PE_ROUND_BADPARAM, 354) \
    X(PE_SAVE_BADEXP, 355) \
    X(PE_SAVE_BADFILEEXP, 356) \
    X(PE_SEEK_BADMODE, 357) \
    X(PE_SEEK_BADNAME, 358) \
    X(PE_SEEK_BADTYPE, 359) \
    X(PE_SEEK_BADWHERE, 360) \
    X(PE_SEEK_NOIN, 361) \
    X(PE_SEEK_NOMODE, 362) \
    X(PE_SEEK_NOTYPE, 363) \
    X(PE_SELECT_NOTARGET, 364) \
    X(PE_SELECT_BADTARGET, 366) \
    X(PE_SELECTEDBUTTON_NOFAMILY, 367) \
    X(PE_SELECTEDBUTTON_NOOBJECT, 368) \
    X(PE_SEND_BADEXP, 369) \
    X(PE_SEND_BADEVENTTYPE, 370) \
    X(PE_SEND_BADTARGET, 371) \
    X(PE_SET_BADEXP, 372) \
    X(PE_SET_NOPROP, 373) \
    X(PE_SET_NOTHE, 374) \
    X(PE_SET_NOTO, 375) \
    X(PE_SETREGISTRY_BADPARAM, 376) \
    X(PE_SHELL_BADPARAM, 377) /* shell, deleteRegistry, listRegistry */ \
    X(PE_SHORTFILEPATH_BADPARAM, 378) \
    X(PE_SHOW_BADEFFECT, 379) \
    X(PE_SHOW_BADLOCATION, 380) \
    X(PE_SHOW_BADTARGET, 381) \
    X(PE_SIN_BADPARAM, 382) \
    X(PE_SORT_BADEXPRESSION, 383) /* the key after "by" */ \
    X(PE_SORT_BADTARGET, 384) /* the container */ \
    X(PE_SORT_NOTARGET, 385) /* neither a container nor cards */ \
    X(PE_SPECIALFOLDERPATH_BADPARAM, 386) \
    X(PE_SQRT_BADPARAM, 387) \
    X(PE_START_BADCHUNK, 388) \
    X(PE_START_NOTTYPE, 389) \
    X(PE_START_NOTOKEN, 390) \
    X(PE_STATEMENT_BADCHUNKS, 391) /* a reference of a target list, or none after "and" */ \
    X(PE_STATEMENT_BADTIME, 392) \
    X(PE_STATEMENT_BADMOD, 393) \
    X(PE_STATEMENT_BADPARAMS, 394) \
    X(PE_COMREF_BADPARAMS, 395) \
    X(PE_STATEMENT_BADSEP, 396) \
    X(PE_STATEMENT_NOMOD, 397) \
    X(PE_STATEMENT_BADTARGET, 398) /* a word after a reference of a target list */ \
    X(PE_STATEMENT_BADLIST, 399) \
    X(PE_STDDEV_BADPARAM, 400) \
    X(PE_STOP_BADCHUNK, 401) \
    X(PE_STOP_NOTTYPE, 402) \
    X(PE_STOP_NOTOKEN, 403) \
    X(PE_SUBTRACT_BADDEST, 404) \
    X(PE_SUBTRACT_BADEXP, 405) \
    X(PE_SUBTRACT_NOFROM, 406) \
    X(PE_SUBWINDOW_BADEXP, 407) /* the window-mode commands: the reference, position, parent or alignment */ \
    X(PE_SUM_BADPARAM, 408) \
    X(PE_SWITCH_BADCASECONDITION, 409) \
    X(PE_SWITCH_BADCONDITION, 410) \
    X(PE_SWITCH_BADSTATEMENT, 411) \
    X(PE_SWITCH_BADTYPE, 412) \
    X(PE_SWITCH_NOTCOMMAND, 413) \
    X(PE_SWITCH_WANTEDENDSWITCH, 414) \
    X(PE_TAN_BADPARAM, 415) \
    X(PE_THERE_NOFILE, 416) \
    X(PE_THERE_NOTIS, 417) \
    X(PE_THERE_BADOBJECT, 418) \
    X(PE_THROW_BADERROR, 419) \
    X(PE_TOLOWER_BADPARAM, 420) \
    X(PE_TOPSTACK_BADPARAM, 421) \
    X(PE_TOUPPER_BADPARAM, 422) \
    X(PE_TRANSPOSE_BADPARAM, 423) \
    X(PE_TRUNC_BADPARAM, 424) \
    X(PE_TRY_BADSTATEMENT, 425) \
    X(PE_TRY_BADTYPE, 426) \
    X(PE_TRY_NOTCOMMAND, 427) \
    X(PE_TRY_WANTEDENDTRY, 428) \
    X(PE_TYPE_BADEXP, 429) \
    X(PE_UNICODE_BADPARAM, 432) \
    X(PE_UNLOAD_BADURLEXP, 433) \
    X(PE_UNLOCK_BADEFFECT, 434) \
    X(PE_UNLOCK_NOTYPE, 435) \
    X(PE_UNLOCK_NOTTYPE, 436) \
    X(PE_URLDECODE_BADPARAM, 437) \
    X(PE_URLENCODE_BADPARAM, 438) \
    X(PE_URLSTATUS_BADPARAM, 439) \
    X(PE_VALUE_BADPARAM, 440) \
    X(PE_VALUE_BADOBJECT, 441) \
    X(PE_VARREF_SUBSCRIPT, 442) /* too many subscripts, or one that does not parse */ \
    X(PE_VARREF_NORB, 443) /* no "]" after a subscript */ \
    X(PE_VISUAL_DUPDIRECTION, 444) \
    X(PE_VISUAL_BADEFFECT, 448) /* a missing or malformed effect clause */ \
    X(PE_READ_BADTIME, 449) \
    X(PE_WAIT_NODURATION, 450) \
    X(PE_WITHIN_NOOBJECT, 451) \
    X(PE_WITHIN_BADPOINT, 452) \
    X(PE_WRITE_BADAT, 453) \
    X(PE_WRITE_BADEXP, 454) \
    X(PE_WRITE_BADNAME, 455) \
    X(PE_WRITE_BADTYPE, 456) \
    X(PE_WRITE_NOTO, 457) \
    X(PE_WRITE_NOTYPE, 458) \
    X(PE_RSA_BADDATA, 459) \
    X(PE_ENCRYPTION_NOUSING, 460) \
    X(PE_ENCRYPTION_NOWITH, 461) /* also the RSA commands: no with, a bad key or password */ \
    X(PE_ENCRYPTION_NOBIT, 462) \
    X(PE_ENCRYPTION_BADSOURCE, 463) \
    X(PE_ENCRYPTION_BADCIPHER, 464) \
    X(PE_ENCRYPTION_BADKEY, 465) \
    X(PE_ENCRYPTION_BADSALT, 466) \
    X(PE_ENCRYPTION_BADIV, 467) \
    X(PE_ENCRYPTION_BADKEYSIZE, 468) \
    X(PE_ENCRYPTION_BADAND, 469) \
    X(PE_VISUAL_BADPARAM, 471) /* a parameter without a name or value (parsing goes on) */ \
    X(PE_PASS_PRIVATE, 472) \
    X(PE_BEGINSENDS_NOWITH, 473) \
    X(PE_NUMTOBYTE_BADPARAM, 474) \
    X(PE_BYTETONUM_BADPARAM, 475) \
    X(PE_ARRAYDECODE_BADPARAM, 476) \
    X(PE_ARRAYENCODE_BADPARAM, 477) \
    X(PE_DISPATCH_BADCOMMAND, 478) \
    X(PE_DISPATCH_BADPARAMS, 479) \
    X(PE_DISPATCH_BADTARGET, 480)

// clang-format on

#define KX_ERROR_ENUMERATOR(name, number) name = number,

enum Exec_errors { KX_EXEC_ERRORS(KX_ERROR_ENUMERATOR) };
enum Parse_errors { KX_PARSE_ERRORS(KX_ERROR_ENUMERATOR) };

#undef KX_ERROR_ENUMERATOR
