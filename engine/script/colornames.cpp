// The colour-name table, the standard palette and the parsing of colour texts.
#include "colornames.h"

#include <cstring>
#include <new>

#include "numconv.h"
#include "util.h"

namespace
{

// One row of the name table. Lookups go from name to colour only, so several names may share a
// colour (Cyan and Cyan1 do). A new row has to go at its place in the caseless order, or the
// binary search in KXU_lookupcolor can miss it and its neighbours.
struct KXColorName {
    const char *name;
    // Components are kept in 8 bits and widened on lookup by multiplying by 257, which maps 0 to 0
    // and 255 to 65535 exactly.
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Sorted by name without regard to case (digits sort as characters: Gray1, Gray10, Gray100,
// Gray11). Lookups are binary searches over this order.
const KXColorName colornames[] = {
    {"AliceBlue", 239, 247, 255},
    {"AntiqueWhite", 249, 232, 210},
    {"AntiqueWhite1", 254, 237, 214},
    {"AntiqueWhite2", 235, 219, 197},
    {"AntiqueWhite3", 200, 185, 166},
    {"AntiqueWhite4", 129, 116, 104},
    {"Aquamarine", 127, 255, 212},
    {"Aquamarine1", 127, 255, 212},
    {"Aquamarine2", 118, 238, 198},
    {"Aquamarine3", 102, 205, 170},
    {"Aquamarine4", 69, 139, 116},
    {"Azure", 240, 255, 255},
    {"Azure1", 240, 255, 255},
    {"Azure2", 224, 238, 238},
    {"Azure3", 193, 205, 205},
    {"Azure4", 131, 139, 139},
    {"Beige", 245, 245, 220},
    {"Bisque", 255, 228, 196},
    {"Bisque1", 255, 228, 196},
    {"Bisque2", 238, 213, 183},
    {"Bisque3", 205, 183, 158},
    {"Bisque4", 139, 125, 107},
    {"Black", 0, 0, 0},
    {"BlanchedAlmond", 255, 235, 205},
    {"Blue", 0, 0, 255},
    {"Blue1", 0, 0, 255},
    {"Blue2", 0, 0, 238},
    {"Blue3", 0, 0, 205},
    {"Blue4", 0, 0, 139},
    {"BlueViolet", 138, 43, 226},
    {"Brown", 152, 5, 23},
    {"Brown1", 255, 64, 64},
    {"Brown2", 238, 59, 59},
    {"Brown3", 205, 51, 51},
    {"Brown4", 139, 35, 35},
    {"Burlywood", 222, 184, 135},
    {"Burlywood1", 255, 211, 155},
    {"Burlywood2", 238, 197, 145},
    {"Burlywood3", 205, 170, 125},
    {"Burlywood4", 139, 115, 85},
    {"CadetBlue", 95, 158, 160},
    {"CadetBlue1", 152, 245, 255},
    {"CadetBlue2", 142, 229, 238},
    {"CadetBlue3", 122, 197, 205},
    {"CadetBlue4", 83, 134, 139},
    {"Chartreuse", 127, 255, 0},
    {"Chartreuse1", 127, 255, 0},
    {"Chartreuse2", 118, 238, 0},
    {"Chartreuse3", 102, 205, 0},
    {"Chartreuse4", 69, 139, 0},
    {"Chocolate", 210, 105, 30},
    {"Chocolate1", 255, 127, 36},
    {"Chocolate2", 238, 118, 33},
    {"Chocolate3", 205, 102, 29},
    {"Chocolate4", 139, 69, 19},
    {"Coral", 255, 127, 80},
    {"Coral1", 255, 114, 86},
    {"Coral2", 238, 106, 80},
    {"Coral3", 205, 91, 69},
    {"Coral4", 139, 62, 47},
    {"CornflowerBlue", 100, 149, 237},
    {"CornSilk", 255, 248, 220},
    {"CornSilk1", 255, 248, 220},
    {"CornSilk2", 238, 232, 205},
    {"CornSilk3", 205, 200, 177},
    {"CornSilk4", 139, 136, 120},
    {"Cyan", 0, 255, 255},
    {"Cyan1", 0, 255, 255},
    {"Cyan2", 0, 238, 238},
    {"Cyan3", 0, 205, 205},
    {"Cyan4", 0, 139, 139},
    {"DarkBlue", 0, 0, 139},
    {"DarkCyan", 0, 139, 139},
    {"DarkGoldenrod", 184, 134, 11},
    {"DarkGoldenrod1", 255, 185, 15},
    {"DarkGoldenrod2", 238, 173, 14},
    {"DarkGoldenrod3", 205, 149, 12},
    {"DarkGoldenrod4", 139, 101, 8},
    {"DarkGray", 169, 169, 169},
    {"DarkGreen", 0, 100, 0},
    {"DarkKhaki", 189, 183, 107},
    {"DarkMagenta", 139, 0, 139},
    {"DarkOliveGreen", 85, 107, 47},
    {"DarkOliveGreen1", 202, 255, 112},
    {"DarkOliveGreen2", 188, 238, 104},
    {"DarkOliveGreen3", 162, 205, 90},
    {"DarkOliveGreen4", 110, 139, 61},
    {"DarkOrange", 255, 140, 0},
    {"DarkOrange1", 255, 127, 0},
    {"DarkOrange2", 238, 118, 0},
    {"DarkOrange3", 205, 102, 0},
    {"DarkOrange4", 139, 69, 0},
    {"DarkOrchid", 153, 50, 204},
    {"DarkOrchid1", 191, 62, 255},
    {"DarkOrchid2", 178, 58, 238},
    {"DarkOrchid3", 154, 50, 205},
    {"DarkOrchid4", 104, 34, 139},
    {"DarkRed", 139, 0, 0},
    {"DarkSalmon", 233, 150, 122},
    {"DarkSeaGreen", 143, 188, 143},
    {"DarkSeaGreen1", 193, 255, 193},
    {"DarkSeaGreen2", 180, 238, 180},
    {"DarkSeaGreen3", 155, 205, 155},
    {"DarkSeaGreen4", 105, 139, 105},
    {"DarkSlateBlue", 72, 61, 139},
    {"DarkSlateGray", 47, 79, 79},
    {"DarkSlateGray1", 151, 255, 255},
    {"DarkSlateGray2", 141, 238, 238},
    {"DarkSlateGray3", 121, 205, 205},
    {"DarkSlateGray4", 82, 139, 139},
    {"DarkTurquoise", 0, 206, 209},
    {"DarkViolet", 148, 0, 211},
    {"DeepPink", 255, 20, 147},
    {"DeepPink1", 255, 20, 147},
    {"DeepPink2", 238, 18, 137},
    {"DeepPink3", 205, 16, 118},
    {"DeepPink4", 139, 10, 80},
    {"DeepSkyBlue", 0, 191, 255},
    {"DeepSkyBlue1", 0, 191, 255},
    {"DeepSkyBlue2", 0, 178, 238},
    {"DeepSkyBlue3", 0, 154, 205},
    {"DeepSkyBlue4", 0, 104, 139},
    {"DimGray", 105, 105, 105},
    {"DodgerBlue", 30, 144, 255},
    {"DodgerBlue1", 30, 144, 255},
    {"DodgerBlue2", 28, 134, 238},
    {"DodgerBlue3", 24, 116, 205},
    {"DodgerBlue4", 16, 78, 139},
    {"Firebrick", 178, 34, 34},
    {"Firebrick1", 255, 48, 48},
    {"Firebrick2", 238, 44, 44},
    {"Firebrick3", 205, 38, 38},
    {"Firebrick4", 139, 26, 26},
    {"FloralWhite", 255, 250, 240},
    {"ForestGreen", 34, 139, 34},
    {"Gainsboro", 220, 220, 220},
    {"GhostWhite", 248, 248, 255},
    {"Gold", 255, 215, 0},
    {"Gold1", 255, 215, 0},
    {"Gold2", 238, 201, 0},
    {"Gold3", 205, 173, 0},
    {"Gold4", 139, 117, 0},
    {"Goldenrod", 218, 165, 32},
    {"Goldenrod1", 255, 193, 37},
    {"Goldenrod2", 238, 180, 34},
    {"Goldenrod3", 205, 155, 29},
    {"Goldenrod4", 139, 105, 20},
    {"Gray", 190, 190, 190},
    {"Gray0", 0, 0, 0},
    {"Gray1", 21, 5, 23},
    {"Gray10", 21, 5, 23},
    {"Gray100", 255, 255, 255},
    {"Gray11", 28, 28, 28},
    {"Gray12", 31, 31, 31},
    {"Gray13", 33, 33, 33},
    {"Gray14", 36, 36, 36},
    {"Gray15", 38, 38, 38},
    {"Gray16", 41, 41, 41},
    {"Gray17", 43, 43, 43},
    {"Gray18", 46, 46, 46},
    {"Gray19", 48, 48, 48},
    {"Gray2", 5, 5, 5},
    {"Gray20", 51, 51, 51},
    {"Gray21", 54, 54, 54},
    {"Gray22", 56, 56, 56},
    {"Gray23", 59, 59, 59},
    {"Gray24", 61, 61, 61},
    {"Gray25", 52, 40, 38},
    {"Gray26", 66, 66, 66},
    {"Gray27", 69, 69, 69},
    {"Gray28", 71, 71, 71},
    {"Gray29", 74, 74, 74},
    {"Gray3", 8, 8, 8},
    {"Gray30", 77, 77, 77},
    {"Gray31", 79, 79, 79},
    {"Gray32", 82, 82, 82},
    {"Gray33", 84, 84, 84},
    {"Gray34", 87, 87, 87},
    {"Gray35", 89, 89, 89},
    {"Gray36", 92, 92, 92},
    {"Gray37", 94, 94, 94},
    {"Gray38", 97, 97, 97},
    {"Gray39", 99, 99, 99},
    {"Gray4", 10, 10, 10},
    {"Gray40", 102, 102, 102},
    {"Gray41", 105, 105, 105},
    {"Gray42", 107, 107, 107},
    {"Gray43", 110, 110, 110},
    {"Gray44", 112, 112, 112},
    {"Gray45", 115, 115, 115},
    {"Gray46", 117, 117, 117},
    {"Gray47", 120, 120, 120},
    {"Gray48", 122, 122, 122},
    {"Gray49", 125, 125, 125},
    {"Gray5", 13, 13, 13},
    {"Gray50", 116, 113, 112},
    {"Gray51", 130, 130, 130},
    {"Gray52", 133, 133, 133},
    {"Gray53", 135, 135, 135},
    {"Gray54", 138, 138, 138},
    {"Gray55", 140, 140, 140},
    {"Gray56", 143, 143, 143},
    {"Gray57", 145, 145, 145},
    {"Gray58", 148, 148, 148},
    {"Gray59", 150, 150, 150},
    {"Gray6", 15, 15, 15},
    {"Gray60", 153, 153, 153},
    {"Gray61", 156, 156, 156},
    {"Gray62", 158, 158, 158},
    {"Gray63", 161, 161, 161},
    {"Gray64", 163, 163, 163},
    {"Gray65", 166, 166, 166},
    {"Gray66", 168, 168, 168},
    {"Gray67", 171, 171, 171},
    {"Gray68", 173, 173, 173},
    {"Gray69", 176, 176, 176},
    {"Gray7", 18, 18, 18},
    {"Gray70", 179, 179, 179},
    {"Gray71", 181, 181, 181},
    {"Gray72", 184, 184, 184},
    {"Gray73", 186, 186, 186},
    {"Gray74", 189, 189, 189},
    {"Gray75", 185, 184, 182},
    {"Gray76", 194, 194, 194},
    {"Gray77", 196, 196, 196},
    {"Gray78", 199, 199, 199},
    {"Gray79", 201, 201, 201},
    {"Gray8", 20, 20, 20},
    {"Gray80", 204, 204, 204},
    {"Gray81", 207, 207, 207},
    {"Gray82", 209, 209, 209},
    {"Gray83", 212, 212, 212},
    {"Gray84", 214, 214, 214},
    {"Gray85", 217, 217, 217},
    {"Gray86", 219, 219, 219},
    {"Gray87", 222, 222, 222},
    {"Gray88", 224, 224, 224},
    {"Gray89", 227, 227, 227},
    {"Gray9", 23, 23, 23},
    {"Gray90", 229, 229, 229},
    {"Gray91", 232, 232, 232},
    {"Gray92", 235, 235, 235},
    {"Gray93", 237, 237, 237},
    {"Gray94", 240, 240, 240},
    {"Gray95", 242, 242, 242},
    {"Gray96", 245, 245, 245},
    {"Gray97", 247, 247, 247},
    {"Gray98", 250, 250, 250},
    {"Gray99", 252, 252, 252},
    {"Green", 0, 255, 0},
    {"Green1", 0, 255, 0},
    {"Green2", 0, 238, 0},
    {"Green3", 0, 205, 0},
    {"Green4", 0, 139, 0},
    {"GreenYellow", 173, 255, 47},
    {"Honeydew", 240, 255, 240},
    {"Honeydew1", 240, 255, 240},
    {"Honeydew2", 224, 238, 224},
    {"Honeydew3", 193, 205, 193},
    {"Honeydew4", 131, 139, 131},
    {"HotPink", 255, 105, 180},
    {"HotPink1", 255, 110, 180},
    {"HotPink2", 238, 106, 167},
    {"HotPink3", 205, 96, 144},
    {"HotPink4", 139, 58, 98},
    {"IndianRed", 205, 92, 92},
    {"IndianRed1", 255, 106, 106},
    {"IndianRed2", 238, 99, 99},
    {"IndianRed3", 205, 85, 85},
    {"IndianRed4", 139, 58, 58},
    {"Ivory", 255, 255, 240},
    {"Ivory1", 255, 255, 240},
    {"Ivory2", 238, 238, 224},
    {"Ivory3", 205, 205, 193},
    {"Ivory4", 139, 139, 131},
    {"Khaki", 240, 230, 140},
    {"Khaki1", 255, 246, 143},
    {"Khaki2", 238, 230, 133},
    {"Khaki3", 205, 198, 115},
    {"Khaki4", 139, 134, 78},
    {"Lavender", 230, 230, 250},
    {"LavenderBlush", 255, 240, 245},
    {"LavenderBlush1", 255, 240, 245},
    {"LavenderBlush2", 238, 224, 229},
    {"LavenderBlush3", 205, 193, 197},
    {"LavenderBlush4", 139, 131, 134},
    {"LawnGreen", 124, 252, 0},
    {"LemonChiffon", 255, 250, 205},
    {"LemonChiffon1", 255, 250, 205},
    {"LemonChiffon2", 238, 233, 191},
    {"LemonChiffon3", 205, 201, 165},
    {"LemonChiffon4", 139, 137, 112},
    {"LightBlue", 173, 216, 230},
    {"LightBlue1", 191, 239, 255},
    {"LightBlue2", 178, 223, 238},
    {"LightBlue3", 154, 192, 205},
    {"LightBlue4", 104, 131, 139},
    {"LightCoral", 240, 128, 128},
    {"LightCyan", 224, 255, 255},
    {"LightCyan1", 224, 255, 255},
    {"LightCyan2", 209, 238, 238},
    {"LightCyan3", 180, 205, 205},
    {"LightCyan4", 122, 139, 139},
    {"LightGoldenrod", 238, 221, 130},
    {"LightGoldenrod1", 255, 236, 139},
    {"LightGoldenrod2", 238, 220, 130},
    {"LightGoldenrod3", 205, 190, 112},
    {"LightGoldenrod4", 139, 129, 76},
    {"LightGoldenrodYellow", 250, 250, 210},
    {"LightGray", 211, 211, 211},
    {"LightGreen", 144, 238, 144},
    {"LightPink", 255, 182, 193},
    {"LightPink1", 255, 174, 185},
    {"LightPink2", 238, 162, 173},
    {"LightPink3", 205, 140, 149},
    {"LightPink4", 139, 95, 101},
    {"LightSalmon", 255, 160, 122},
    {"LightSalmon1", 255, 160, 122},
    {"LightSalmon2", 238, 149, 114},
    {"LightSalmon3", 205, 129, 98},
    {"LightSalmon4", 139, 87, 66},
    {"LightSeaGreen", 32, 178, 170},
    {"LightSkyBlue", 135, 206, 250},
    {"LightSkyBlue1", 176, 226, 255},
    {"LightSkyBlue2", 164, 211, 238},
    {"LightSkyBlue3", 141, 182, 205},
    {"LightSkyBlue4", 96, 123, 139},
    {"LightSlateBlue", 132, 112, 255},
    {"LightSlateGray", 119, 136, 153},
    {"LightSteelBlue", 176, 196, 222},
    {"LightSteelBlue1", 202, 225, 255},
    {"LightSteelBlue2", 188, 210, 238},
    {"LightSteelBlue3", 162, 181, 205},
    {"LightSteelBlue4", 110, 123, 139},
    {"LightYellow", 255, 255, 224},
    {"LightYellow1", 255, 255, 224},
    {"LightYellow2", 238, 238, 209},
    {"LightYellow3", 205, 205, 180},
    {"LightYellow4", 139, 139, 122},
    {"LimeGreen", 50, 205, 50},
    {"Linen", 250, 240, 230},
    {"Magenta", 244, 62, 255},
    {"Magenta1", 255, 0, 255},
    {"Magenta2", 238, 0, 238},
    {"Magenta3", 205, 0, 205},
    {"Magenta4", 139, 0, 139},
    {"Maroon", 176, 48, 96},
    {"Maroon1", 255, 52, 179},
    {"Maroon2", 238, 48, 167},
    {"Maroon3", 205, 41, 144},
    {"Maroon4", 139, 28, 98},
    {"MediumAquamarine", 102, 205, 170},
    {"MediumBlue", 0, 0, 205},
    {"MediumForestGreen", 107, 142, 35},
    {"MediumGoldenrod", 234, 234, 173},
    {"MediumOrchid", 186, 85, 211},
    {"MediumOrchid1", 224, 102, 255},
    {"MediumOrchid2", 209, 95, 238},
    {"MediumOrchid3", 180, 82, 205},
    {"MediumOrchid4", 122, 55, 139},
    {"MediumPurple", 147, 112, 219},
    {"MediumPurple1", 171, 130, 255},
    {"MediumPurple2", 159, 121, 238},
    {"MediumPurple3", 137, 104, 205},
    {"MediumPurple4", 93, 71, 139},
    {"MediumSeaGreen", 60, 179, 113},
    {"MediumSlateBlue", 123, 104, 238},
    {"MediumSpringGreen", 0, 250, 154},
    {"MediumTurquoise", 72, 209, 204},
    {"MediumVioletRed", 199, 21, 133},
    {"MidnightBlue", 25, 25, 112},
    {"MintCream", 245, 255, 250},
    {"MistyRose", 255, 228, 225},
    {"MistyRose1", 255, 228, 225},
    {"MistyRose2", 238, 213, 210},
    {"MistyRose3", 205, 183, 181},
    {"MistyRose4", 139, 125, 123},
    {"Moccasin", 255, 228, 181},
    {"NavajoWhite", 255, 222, 173},
    {"NavajoWhite1", 255, 222, 173},
    {"NavajoWhite2", 238, 207, 161},
    {"NavajoWhite3", 205, 179, 139},
    {"NavajoWhite4", 139, 121, 94},
    {"Navy", 0, 0, 128},
    {"NavyBlue", 0, 0, 128},
    {"OldLace", 253, 245, 230},
    {"OliveDrab", 107, 142, 35},
    {"OliveDrab1", 192, 255, 62},
    {"OliveDrab2", 179, 238, 58},
    {"OliveDrab3", 154, 205, 50},
    {"OliveDrab4", 105, 139, 34},
    {"Orange", 248, 122, 23},
    {"Orange1", 255, 165, 0},
    {"Orange2", 238, 154, 0},
    {"Orange3", 205, 133, 0},
    {"Orange4", 139, 90, 0},
    {"OrangeRed", 255, 69, 0},
    {"OrangeRed1", 255, 69, 0},
    {"OrangeRed2", 238, 64, 0},
    {"OrangeRed3", 205, 55, 0},
    {"OrangeRed4", 139, 37, 0},
    {"Orchid", 218, 112, 214},
    {"Orchid1", 255, 131, 250},
    {"Orchid2", 238, 122, 233},
    {"Orchid3", 205, 105, 201},
    {"Orchid4", 139, 71, 137},
    {"PaleGoldenrod", 238, 232, 170},
    {"PaleGreen", 152, 251, 152},
    {"PaleGreen1", 154, 255, 154},
    {"PaleGreen2", 144, 238, 144},
    {"PaleGreen3", 124, 205, 124},
    {"PaleGreen4", 84, 139, 84},
    {"PaleTurquoise", 175, 238, 238},
    {"PaleTurquoise1", 187, 255, 255},
    {"PaleTurquoise2", 174, 238, 238},
    {"PaleTurquoise3", 150, 205, 205},
    {"PaleTurquoise4", 102, 139, 139},
    {"PaleVioletRed", 219, 112, 147},
    {"PaleVioletRed1", 255, 130, 171},
    {"PaleVioletRed2", 238, 121, 159},
    {"PaleVioletRed3", 205, 104, 137},
    {"PaleVioletRed4", 139, 71, 93},
    {"PapayaWhip", 255, 239, 213},
    {"PeachPuff", 255, 218, 185},
    {"PeachPuff1", 255, 218, 185},
    {"PeachPuff2", 238, 203, 173},
    {"PeachPuff3", 205, 175, 149},
    {"PeachPuff4", 139, 119, 101},
    {"Peru", 205, 133, 63},
    {"Pink", 250, 175, 190},
    {"Pink1", 255, 181, 197},
    {"Pink2", 238, 169, 184},
    {"Pink3", 205, 145, 158},
    {"Pink4", 139, 99, 108},
    {"Plum", 221, 160, 221},
    {"Plum1", 255, 187, 255},
    {"Plum2", 238, 174, 238},
    {"Plum3", 205, 150, 205},
    {"Plum4", 139, 102, 139},
    {"PowderBlue", 176, 224, 230},
    {"Purple", 142, 53, 239},
    {"Purple1", 155, 48, 255},
    {"Purple2", 145, 44, 238},
    {"Purple3", 125, 38, 205},
    {"Purple4", 85, 26, 139},
    {"Red", 255, 0, 0},
    {"Red1", 255, 0, 0},
    {"Red2", 238, 0, 0},
    {"Red3", 205, 0, 0},
    {"Red4", 139, 0, 0},
    {"RosyBrown", 188, 143, 143},
    {"RosyBrown1", 255, 193, 193},
    {"RosyBrown2", 238, 180, 180},
    {"RosyBrown3", 205, 155, 155},
    {"RosyBrown4", 139, 105, 105},
    {"RoyalBlue", 65, 105, 225},
    {"RoyalBlue1", 72, 118, 255},
    {"RoyalBlue2", 67, 110, 238},
    {"RoyalBlue3", 58, 95, 205},
    {"RoyalBlue4", 39, 64, 139},
    {"SaddleBrown", 139, 69, 19},
    {"Salmon", 250, 128, 114},
    {"Salmon1", 255, 140, 105},
    {"Salmon2", 238, 130, 98},
    {"Salmon3", 205, 112, 84},
    {"Salmon4", 139, 76, 57},
    {"SandyBrown", 244, 164, 96},
    {"SeaGreen", 46, 139, 87},
    {"SeaGreen1", 84, 255, 159},
    {"SeaGreen2", 78, 238, 148},
    {"SeaGreen3", 67, 205, 128},
    {"SeaGreen4", 46, 139, 87},
    {"Seashell", 255, 245, 238},
    {"Seashell1", 255, 245, 238},
    {"Seashell2", 238, 229, 222},
    {"Seashell3", 205, 197, 191},
    {"Seashell4", 139, 134, 130},
    {"Sienna", 160, 82, 45},
    {"Sienna1", 255, 130, 71},
    {"Sienna2", 238, 121, 66},
    {"Sienna3", 205, 104, 57},
    {"Sienna4", 139, 71, 38},
    {"SkyBlue", 135, 206, 235},
    {"SkyBlue1", 135, 206, 255},
    {"SkyBlue2", 126, 192, 238},
    {"SkyBlue3", 108, 166, 205},
    {"SkyBlue4", 74, 112, 139},
    {"SlateBlue", 106, 90, 205},
    {"SlateBlue1", 131, 111, 255},
    {"SlateBlue2", 122, 103, 238},
    {"SlateBlue3", 105, 89, 205},
    {"SlateBlue4", 71, 60, 139},
    {"SlateGray", 112, 128, 144},
    {"SlateGray1", 198, 226, 255},
    {"SlateGray2", 185, 211, 238},
    {"SlateGray3", 159, 182, 205},
    {"SlateGray4", 108, 123, 139},
    {"Snow", 255, 250, 250},
    {"Snow1", 255, 250, 250},
    {"Snow2", 238, 233, 233},
    {"Snow3", 205, 201, 201},
    {"Snow4", 139, 137, 137},
    {"SpringGreen", 0, 255, 127},
    {"SpringGreen1", 0, 255, 127},
    {"SpringGreen2", 0, 238, 118},
    {"SpringGreen3", 0, 205, 102},
    {"SpringGreen4", 0, 139, 69},
    {"SteelBlue", 70, 130, 180},
    {"SteelBlue1", 99, 184, 255},
    {"SteelBlue2", 92, 172, 238},
    {"SteelBlue3", 79, 148, 205},
    {"SteelBlue4", 54, 100, 139},
    {"Tan", 210, 180, 140},
    {"Tan1", 255, 165, 79},
    {"Tan2", 238, 154, 73},
    {"Tan3", 205, 133, 63},
    {"Tan4", 139, 90, 43},
    {"Thistle", 216, 191, 216},
    {"Thistle1", 255, 225, 255},
    {"Thistle2", 238, 210, 238},
    {"Thistle3", 205, 181, 205},
    {"Thistle4", 139, 123, 139},
    {"Tomato", 255, 99, 71},
    {"Tomato1", 255, 99, 71},
    {"Tomato2", 238, 92, 66},
    {"Tomato3", 205, 79, 57},
    {"Tomato4", 139, 54, 38},
    {"Transparent", 21, 5, 23},
    {"Turquoise", 64, 224, 208},
    {"Turquoise1", 0, 245, 255},
    {"Turquoise2", 0, 229, 238},
    {"Turquoise3", 0, 197, 205},
    {"Turquoise4", 0, 134, 139},
    {"Violet", 238, 130, 238},
    {"VioletRed", 208, 32, 144},
    {"VioletRed1", 255, 62, 150},
    {"VioletRed2", 238, 58, 140},
    {"VioletRed3", 205, 50, 120},
    {"VioletRed4", 139, 34, 82},
    {"Wheat", 245, 222, 179},
    {"Wheat1", 255, 231, 186},
    {"Wheat2", 238, 216, 174},
    {"Wheat3", 205, 186, 150},
    {"Wheat4", 139, 126, 102},
    {"White", 255, 255, 255},
    {"WhiteSmoke", 245, 245, 245},
    {"Yellow", 255, 255, 0},
    {"Yellow1", 255, 255, 0},
    {"Yellow2", 238, 238, 0},
    {"Yellow3", 205, 205, 0},
    {"Yellow4", 139, 139, 0},
    {"YellowGreen", 154, 205, 50},
};

// Taken from the array itself, so adding or removing rows needs no other edit. The count must stay
// within 16 bits, because KXU_ncolornames and the index of KXU_colorname use that type.
const uint16_t ncolornames = uint16_t(sizeof colornames / sizeof colornames[0]);

// Folds ASCII letters only and leaves other bytes, including those above 127, as they are, so the
// result does not depend on the locale.
inline unsigned char lower(unsigned char c)
{
    // The arithmetic is done in int, hence the cast back to a byte.
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c - 'A' + 'a') : c;
}

// The characters that KXU_lookupcolor drops from a colour name, wherever they stand in it.
inline bool whitespace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives the value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character.
// Callers must test for the negative result before they shift the value in.
int hexdigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Folding first lets one range test serve both cases: 'B' becomes 'b', which gives 1 + 10 =
    // 11.
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Compares the key (length l, already lower case) with a table name without regard to case.
int comparename(const unsigned char *key, uint32_t l, const char *name)
{
    // The index outlives the loop, because the tests after it need to know which of the two
    // strings ran out first.
    uint32_t i = 0;
    // The key is bounded by its length and has no terminator, while the table name ends at its
    // NUL, so the loop has to watch both ends.
    for (; i < l && name[i] != '\0'; i++) {
        // Only the table side is folded here. A key with capitals would compare wrongly, so the
        // caller must lower it first. The cast keeps the comparison unsigned where plain char is
        // signed.
        unsigned char n = lower((unsigned char)name[i]);
        // The sign tells the binary search which way to go: negative when the key sorts before the
        // name, positive when it sorts after.
        if (key[i] != n)
            return key[i] < n ? -1 : 1;
    }
    // The name ended first, so it is a prefix of the key and the key sorts after it: "gray10"
    // against Gray1 gives 1.
    if (i < l)
        return 1;
    // The key is used up. It is equal if the name ends here too, otherwise it is the shorter one
    // and sorts first: "gray1" against Gray10 gives -1. An empty key therefore sorts before every
    // name and never matches.
    return name[i] == '\0' ? 0 : -1;
}

// The "#" form: 3, 6, 9 or 12 hexadecimal digits in three equal parts, each widened to 16 bits
// by repeating its bit pattern from the top (#abc gives 0xaaaa, #123456789 gives 0x1231).
bool hexcolor(const unsigned char *s, uint32_t l, KXColor &color)
{
    // These lengths count the leading '#', which the caller has already checked. Any other length
    // is refused before a digit is read, so the index arithmetic below cannot leave the text.
    if (l != 4 && l != 7 && l != 10 && l != 13)
        return false;
    // Digits per component, 1 to 4: a length of 7 gives (7 - 1) / 3 = 2.
    uint32_t digits = (l - 1) / 3;
    int bits = int(4 * digits);
    // The components are collected here first, so that a bad digit in the last part leaves the
    // caller's colour untouched.
    uint16_t parts[3];
    for (uint32_t p = 0; p < 3; p++) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < digits; i++) {
            // Skips the '#' and the parts before this one. With #123456 and p = 1 it reads s[3]
            // and s[4], the digits 3 and 4. The highest index reached is l - 1.
            int d = hexdigit(s[1 + p * digits + i]);
            if (d < 0)
                return false;
            // Digits come most significant first, so after the loop v holds exactly 4 * digits
            // bits.
            v = (v << 4) | uint32_t(d);
        }
        uint32_t wide = 0;
        // The first copy of v is put at the top of the 16 bits and each further copy directly
        // below it. Two digits use the shifts 8 and 0, so 80 gives 0x8080. Three digits use 4 and
        // -8, where the negative shift keeps only the top digit of the second copy: 0x1230 | 0x1.
        // Four digits take the single shift 0. At -bits nothing of v would be left, so the loop
        // stops before it.
        for (int shift = 16 - bits; shift > -bits; shift -= bits)
            wide |= shift >= 0 ? v << shift : v >> -shift;
        // v is below 2^bits and is shifted left by at most 16 - bits, so wide fits in 16 bits and
        // the cast loses nothing.
        parts[p] = uint16_t(wide);
    }
    // Only the components are stored. KXU_lookupcolor sets the flags once this has returned true.
    color.red = parts[0];
    color.green = parts[1];
    color.blue = parts[2];
    return true;
}

} // namespace

// Gives the upper bound for walking the names with KXU_colorname, whose valid indexes run from 0
// to this value less one.
uint16_t KXU_ncolornames()
{
    return ncolornames;
}

// The names come back in table order, which is alphabetical without regard to case. The pointer
// refers to a constant string in the table, so the caller must not free it.
const char *KXU_colorname(uint16_t i)
{
    // An index past the end gives null, so a caller can also loop until null without asking for
    // the count.
    return i < ncolornames ? colornames[i].name : nullptr;
}

// Computes an entry of the 256-colour palette instead of storing it. Entries count from 1: 1 to
// 215 are the colour cube, then come ten reds, ten greens, ten blues and ten greys, and 256 is
// black. Only the components are written, color.flags is left alone.
void KXU_paletteentry(int32_t n, KXColor &color)
{
    // Levels run from bright to dark, so entry 1 is white and the numbers rise towards black.
    static const uint8_t cube[6] = {255, 204, 153, 102, 51, 0};
    // The multiples of 17 that are missing from the cube levels, so the ramps add shades instead
    // of repeating cube entries. Each ramp has ten steps, which fixes the ranges tested below.
    static const uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    // Numbers out of range are clamped, not refused: zero and negatives give entry 1 (white), and
    // anything above 256 gives entry 256 (black).
    if (n < 1)
        n = 1;
    if (n > 256)
        n = 256;
    // Starting from zero matters: each single-colour ramp sets one component and relies on the
    // other two being 0, and entry 256 matches no branch at all and stays black.
    uint8_t r = 0, g = 0, b = 0;
    // The cube has 216 combinations, but its last one is black, which is moved to entry 256. That
    // is why this range ends at 215.
    if (n <= 215) {
        // The 6 x 6 x 6 cube without black, red changing slowest.
        int i = n - 1;
        // The entry number is read as three base-6 digits. Entry 44 gives i = 43, digits 1, 1 and
        // 1, so the colour is 204, 204, 204. Entry 215 gives digits 5, 5 and 4, the dark blue 0,
        // 0, 51.
        r = cube[i / 36];
        g = cube[(i / 6) % 6];
        b = cube[i % 6];
    } else if (n <= 225)
        r = ramp[n - 216];
    else if (n <= 235)
        g = ramp[n - 226];
    else if (n <= 245)
        b = ramp[n - 236];
    else if (n <= 255)
        r = g = b = ramp[n - 246];
    // 257 is 0x101, so the byte is repeated in both halves of the 16-bit value: 204 (0xcc) becomes
    // 0xcccc.
    color.red = uint16_t(r * 257);
    color.green = uint16_t(g * 257);
    color.blue = uint16_t(b * 257);
}

// Resolves the "#" form and colour names. Numbers are handled by KXU_parsecolor, which calls this
// when the text does not start with one. On false the colour has not been changed. On true its
// flags are set as well.
bool KXU_lookupcolor(const KXString &text, KXColor &color)
{
    uint32_t l = text.getlength();
    // Has to come before s[0] is read below.
    if (l == 0)
        return false;
    const unsigned char *s = (const unsigned char *)text.getstring();
    // The '#' must be the very first character. White space is dropped only for names, so " #fff"
    // takes the name path and matches nothing.
    if (s[0] == '#') {
        // A malformed "#" text fails at once and is not tried as a name.
        if (!hexcolor(s, l, color))
            return false;
        color.flags = KX_COLOR_SET;
        return true;
    }
    // The name form: lower case without white space.
    unsigned char key[64];
    // Counts the characters kept, not those read, so any amount of white space may surround or
    // split a name: "dark  blue" becomes "darkblue" and finds DarkBlue.
    uint32_t k = 0;
    for (uint32_t i = 0; i < l; i++) {
        if (whitespace(s[i]))
            continue;
        // Tested before the store, so key is never written past its end. White space does not
        // count towards the limit.
        if (k == sizeof key)
            return false; // longer than any name
        // The lowering is required by comparename, which folds only the table's side.
        key[k++] = KXlowercasingtable[s[i]];
    }
    // Both bounds are signed because high becomes -1 when the key sorts before the first name, as
    // it does for a text of white space alone, where k is 0.
    int low = 0, high = ncolornames - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        // key has no terminating NUL, so its length goes along with it.
        int c = comparename(key, k, colornames[mid].name);
        if (c == 0) {
            color.red = uint16_t(colornames[mid].red * 257);
            color.green = uint16_t(colornames[mid].green * 257);
            color.blue = uint16_t(colornames[mid].blue * 257);
            color.flags = KX_COLOR_SET;
            return true;
        }
        // mid itself is excluded on both sides, so the range shrinks at every step and the loop
        // ends for a key that is not in the table.
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return false;
}

// Parses a colour in any accepted form: a name or "#" text, one palette number, or three numbers
// separated by commas. name is both input and output: on entry it must be null or come from new[],
// because it is freed here. Afterwards it is non-null only for the name and "#" forms, and the
// caller owns it.
bool KXU_parsecolor(const KXString &text, KXColor &color, char *&name)
{
    // The old name goes before anything is parsed, so it is gone on failure too. Setting it to
    // null keeps the caller from freeing it twice.
    delete[] name;
    name = nullptr;
    const char *s = text.getstring();
    uint32_t l = text.getlength();
    bool done = false;
    // The number forms are tried first, and done tells whether a number was read. Empty text skips
    // the call, leaves done false and is then refused by KXU_lookupcolor.
    int32_t red = l != 0 ? KXU_strtol(s, l, ',', done) : 0;
    if (!done) {
        if (!KXU_lookupcolor(text, color))
            return false;
        // The text is kept as the user wrote it, not in the table's spelling, so "dark blue" is
        // not turned into DarkBlue. The "#" form is kept the same way.
        name = KXU_newcopy(text, std::nothrow);
        return true;
    }
    // Uses the same s and l as the first call, so it relies on KXU_strtol having moved them past
    // the number and comma already read.
    int32_t green = KXU_strtol(s, l, ',', done);
    if (!done) {
        // One number: an entry of the standard palette.
        KXU_paletteentry(red, color);
        // The flags are not set on this path nor for three numbers. KXU_parsecolors sets them
        // itself.
        return true;
    }
    int32_t blue = KXU_strtol(s, l, ',', done);
    // Two numbers are neither a palette entry nor a full colour. The components have not been
    // written yet at this point.
    if (!done)
        return false;
    // Out-of-range numbers wrap as 16-bit values, computed unsigned so that
    // no input overflows.
    color.red = uint16_t(uint32_t(red) * 257u);
    // For 0 to 255 this is the usual widening. A value of 256 gives 65792, which wraps to 256, and
    // -1 gives 65279.
    color.green = uint16_t(uint32_t(green) * 257u);
    color.blue = uint16_t(uint32_t(blue) * 257u);
    return true;
}

// Reads one colour per line into colors and names, which must both have count elements, with each
// name null or from new[]. An empty line, or no line at all, clears its entry; lines beyond count
// are ignored. With count 4, "red", an empty line and "blue" set entries 0 and 2 and clear 1 and
// 3.
bool KXU_parsecolors(const KXString &text, KXColor *colors, char **names, uint16_t count)
{
    // Works on its own string object, because the text is cut down line by line while the
    // parameter is const.
    KXString rest = text;
    // Empty text has no lines, so every entry is cleared and the result is true.
    bool more = !rest.empty();
    for (uint16_t i = 0; i < count; i++) {
        // Declared inside the loop so that it is empty again for each entry. Once the lines have
        // run out, that emptiness leads to the clearing branch.
        KXString line;
        if (more) {
            KXString tail;
            rest.split('\n', line, tail);
            // Tests for a null string, not for an empty one: a tail that is empty but not null
            // still counts as one more line. This must be read from tail before the next round
            // splits it.
            more = tail.getstring() != nullptr;
            rest = tail;
        }
        if (line.empty()) {
            // The entry has no colour, so its name is released and the flags are zeroed. The
            // components keep their old values and mean nothing while the flags are 0.
            delete[] names[i];
            names[i] = nullptr;
            colors[i].flags = 0;
            continue;
        }
        if (!KXU_parsecolor(line, colors[i], names[i])) {
            // On a bad line, the names up to and including this one are freed and set to null.
            // Entry i is already null, which delete[] accepts. Entries after i keep their old
            // names, and colours written for earlier lines are not restored, so a caller that
            // needs the old state must parse into temporary arrays.
            for (uint16_t j = 0; j <= i; j++) {
                delete[] names[j];
                names[j] = nullptr;
            }
            return false;
        }
        // Needed for the number forms, which leave the flags as they were. For names and "#" texts
        // it repeats what KXU_lookupcolor did.
        colors[i].flags = KX_COLOR_SET;
    }
    return true;
}

// Accepts exactly what KXU_parsecolor accepts, by running it and throwing the result away. A
// single number is therefore a colour, and empty text is not.
bool KXU_iscolor(const KXString &text)
{
    KXColor color;
    // Has to start as null, because KXU_parsecolor frees whatever it is handed.
    char *name = nullptr;
    bool ok = KXU_parsecolor(text, color, name);
    // Releases the copy made for names and "#" texts. For numbers and failures the pointer is null
    // and this does nothing.
    delete[] name;
    return ok;
}
