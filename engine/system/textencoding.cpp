// Converters between the engine's character sets and UTF-16.
#include "textencoding.h"

#include "charset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Mac Roman, from its published table.
// clang-format off
const uint16_t KXmacromantounicode[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// clang-format on

namespace
{

// The replacement for a byte that the script's table leaves without a character.
constexpr uint16_t NOCHAR = 0xFFFD;

// The upper halves (bytes 0x80 to 0xFF) of the single-byte Mac encodings that the C library
// lacks, from their published tables; the lower halves are ASCII. Where a published entry is a
// sequence (a base character with a presentation tag from the private-use area), the base
// character stands for it.
// clang-format off
// Arabic (Mac encoding 4)
const uint16_t macarabic[128] = {
    0x00C4, 0x00A0, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x06BA, 0x00AB, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x2026, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00BB, 0x00F4, 0x00F6, 0x00F7, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x066A, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x060C, 0x002D, 0x002E, 0x002F,
    0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667,
    0x0668, 0x0669, 0x003A, 0x061B, 0x003C, 0x003D, 0x003E, 0x061F,
    0x274A, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637,
    0x0638, 0x0639, 0x063A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647,
    0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
    0x0650, 0x0651, 0x0652, 0x067E, 0x0679, 0x0686, 0x06D5, 0x06A4,
    0x06AF, 0x0688, 0x0691, 0x007B, 0x007C, 0x007D, 0x0698, 0x06D2,
};
// Hebrew (5)
const uint16_t machebrew[128] = {
    0x00C4, 0x05F2, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x20AA, 0x0027,
    0x0029, 0x0028, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x05DC, 0x201E, 0xF89B, 0xF89C, 0xF89D, 0xF89E, 0x05BC, 0xFB4B,
    0xFB35, 0x2026, 0x00A0, 0x05B8, 0x05B7, 0x05B5, 0x05B6, 0x05B4,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xFB2A, 0xFB2B,
    0x05BF, 0x05B0, 0x05B2, 0x05B1, 0x05BB, 0x05B9, 0x05B8, 0x05B3,
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
    0x05E8, 0x05E9, 0x05EA, 0x007D, 0x005D, 0x007B, 0x005B, 0x007C,
};
// Greek (6)
const uint16_t macgreek[128] = {
    0x00C4, 0x00B9, 0x00B2, 0x00C9, 0x00B3, 0x00D6, 0x00DC, 0x0385,
    0x00E0, 0x00E2, 0x00E4, 0x0384, 0x00A8, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00A3, 0x2122, 0x00EE, 0x00EF, 0x2022, 0x00BD,
    0x2030, 0x00F4, 0x00F6, 0x00A6, 0x20AC, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x00DF,
    0x00AE, 0x00A9, 0x03A3, 0x03AA, 0x00A7, 0x2260, 0x00B0, 0x00B7,
    0x0391, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x0392, 0x0395, 0x0396,
    0x0397, 0x0399, 0x039A, 0x039C, 0x03A6, 0x03AB, 0x03A8, 0x03A9,
    0x03AC, 0x039D, 0x00AC, 0x039F, 0x03A1, 0x2248, 0x03A4, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x03A5, 0x03A7, 0x0386, 0x0388, 0x0153,
    0x2013, 0x2015, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x0389,
    0x038A, 0x038C, 0x038E, 0x03AD, 0x03AE, 0x03AF, 0x03CC, 0x038F,
    0x03CD, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03BE, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03CE, 0x03C1, 0x03C3, 0x03C4, 0x03B8, 0x03C9, 0x03C2,
    0x03C7, 0x03C5, 0x03B6, 0x03CA, 0x03CB, 0x0390, 0x03B0, 0x00AD,
};
// Thai (21)
const uint16_t macthai[128] = {
    0x00AB, 0x00BB, 0x2026, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C,
    0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x201C, 0x201D, 0x0E4D,
    0xFFFD, 0x2022, 0x0E31, 0x0E47, 0x0E34, 0x0E35, 0x0E36, 0x0E37,
    0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x2018, 0x2019, 0xFFFD,
    0x00A0, 0x0E01, 0x0E02, 0x0E03, 0x0E04, 0x0E05, 0x0E06, 0x0E07,
    0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
    0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17,
    0x0E18, 0x0E19, 0x0E1A, 0x0E1B, 0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F,
    0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
    0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F,
    0x0E30, 0x0E31, 0x0E32, 0x0E33, 0x0E34, 0x0E35, 0x0E36, 0x0E37,
    0x0E38, 0x0E39, 0x0E3A, 0x2060, 0x200B, 0x2013, 0x2014, 0x0E3F,
    0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47,
    0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D, 0x2122, 0x0E4F,
    0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
    0x0E58, 0x0E59, 0x00AE, 0x00A9, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
};
// Turkish (35)
const uint16_t macturkish[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x011E, 0x011F, 0x0130, 0x0131, 0x015E, 0x015F,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0xF8A0, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// Croatian (36)
const uint16_t maccroatian[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x0160, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x017D, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x2206, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x0161, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x017E, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x0106, 0x00AB,
    0x010C, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x0110, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0xF8FF, 0x00A9, 0x2044, 0x20AC, 0x2039, 0x203A, 0x00C6, 0x00BB,
    0x2013, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x0107, 0x00C1,
    0x010D, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0x0111, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x03C0, 0x00CB, 0x02DA, 0x00B8, 0x00CA, 0x00E6, 0x02C7,
};
// Romanian (38)
const uint16_t macromanian[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x0102, 0x0218,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x0103, 0x0219,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0x021A, 0x021B,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// Farsi (140)
const uint16_t macfarsi[128] = {
    0x00C4, 0x00A0, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x06BA, 0x00AB, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x2026, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00BB, 0x00F4, 0x00F6, 0x00F7, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x066A, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x060C, 0x002D, 0x002E, 0x002F,
    0x06F0, 0x06F1, 0x06F2, 0x06F3, 0x06F4, 0x06F5, 0x06F6, 0x06F7,
    0x06F8, 0x06F9, 0x003A, 0x061B, 0x003C, 0x003D, 0x003E, 0x061F,
    0x274A, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637,
    0x0638, 0x0639, 0x063A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647,
    0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
    0x0650, 0x0651, 0x0652, 0x067E, 0x0679, 0x0686, 0x06D5, 0x06A4,
    0x06AF, 0x0688, 0x0691, 0x007B, 0x007C, 0x007D, 0x0698, 0x06D2,
};
// clang-format on

// A single byte that an Asian Mac encoding adds to the set it is built on.
struct Extra {
    // The code in the Mac encoding, matched only where a character begins.
    uint8_t byte;
    // The UTF-16 unit it stands for; the same row serves both directions.
    uint16_t unit;
};

// 0x7E is listed although it is ASCII, so that it gives a tilde whatever iconv makes of it: the
// Japanese single-byte set under Shift JIS has an overline there. Since encoding looks at these
// rows first, a backslash becomes 0x80.
const Extra japaneseextras[] = {
    {0x7E, 0x007E}, {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026},
};
// 0xFD and 0xFE also lie in the range of LEADS_HIGH, so decoding has to look for an added byte
// before it looks for a lead byte.
const Extra chinesetradextras[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026},
};
// These bytes all lie outside 0xA1 to 0xFE, so none of them can be confused with the first byte of
// a two-byte character.
const Extra koreanextras[] = {
    {0x80, 0x00A0}, {0x81, 0x20A9}, {0x82, 0x2013}, {0x83, 0x00A9}, {0x84, 0xFF3F}, {0xFF, 0x2026},
};
// As in the traditional Chinese list, 0xFD and 0xFE overlap the lead range and depend on being
// tested first.
const Extra chinesesimpextras[] = {
    {0x80, 0x00FC}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026},
};

// The first bytes of the two-byte characters of a multi-byte encoding.
enum Leads {
    // Each byte is a character by itself.
    LEADS_NONE,
    LEADS_SHIFTJIS, // 0x81 to 0x9F and 0xE0 to 0xFC
    LEADS_HIGH,     // 0xA1 to 0xFE (EUC-KR, EUC-CN, Big Five)
    LEADS_WIDE,     // 0x81 to 0xFE (the Windows Asian code pages)
};

// Judges the byte by its value alone, so the caller must know that a character begins there: in
// Shift JIS 0x83 can be a first or a second byte. The parameter is unsigned because a plain char
// may be negative from 0x80 up, which would fail each range test.
bool islead(Leads leads, unsigned char b)
{
    switch (leads) {
    case LEADS_SHIFTJIS:
        // The gap from 0xA0 to 0xDF holds the single-byte katakana: 0xB1 is a whole character and
        // gives false.
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case LEADS_HIGH:
        return b >= 0xA1 && b <= 0xFE;
    case LEADS_WIDE:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

// How one Mac text encoding converts: through a table of its upper half, or through iconv
// (with the single bytes it adds to the set iconv knows).
struct Encoding {
    // The key that converterfor searches for; the first row with a number wins, so a number should
    // stand in the table once.
    uint16_t number; // the Mac text encoding
    // The 128 units for bytes 0x80 to 0xFF. When it is not null the table path is taken and the
    // fields below are not used.
    const uint16_t *upper;
    const char *iconvname;
    // Null with a count of 0 when the iconv set needs no additions.
    const Extra *extras;
    uint8_t nextras;
    // Read only while decoding an encoding that has extras, to step over second bytes; without
    // extras iconv finds the character borders itself.
    Leads leads;
};

#define KX_TABLE(n, t)                                                                                       \
    {                                                                                                        \
        n, t, nullptr, nullptr, 0, LEADS_NONE                                                                \
    }
#define KX_ICONV(n, name, leads)                                                                             \
    {                                                                                                        \
        n, nullptr, name, nullptr, 0, leads                                                                  \
    }
// The extras argument must be the array itself, not a pointer to it, or the sizeof division would
// give a wrong count.
#define KX_ASIAN(n, name, extras, leads)                                                                     \
    {                                                                                                        \
        n, nullptr, name, extras, sizeof(extras) / sizeof(extras[0]), leads                                  \
    }

// The Mac Roman row points 128 entries into the full table, so that it has the same shape as the
// half tables: index 0 is byte 0x80. The numbers from 0x400 up are the ones the code page table
// below refers to.
const Encoding encodings[] = {
    KX_TABLE(0, KXmacromantounicode + 128),
    KX_ASIAN(1, "SHIFT_JIS", japaneseextras, LEADS_SHIFTJIS),
    KX_ASIAN(2, "BIG5", chinesetradextras, LEADS_HIGH),
    KX_ASIAN(3, "EUC-KR", koreanextras, LEADS_HIGH),
    KX_TABLE(4, macarabic),
    KX_TABLE(5, machebrew),
    KX_TABLE(6, macgreek),
    KX_ICONV(7, "MAC-CYRILLIC", LEADS_NONE),
    KX_TABLE(21, macthai),
    KX_ASIAN(25, "EUC-CN", chinesesimpextras, LEADS_HIGH),
    KX_ICONV(29, "MAC-CENTRALEUROPE", LEADS_NONE),
    KX_TABLE(35, macturkish),
    KX_TABLE(36, maccroatian),
    KX_ICONV(37, "MAC-IS", LEADS_NONE),
    KX_TABLE(38, macromanian),
    KX_TABLE(0x8C, macfarsi),
    KX_ICONV(0x98, "MAC-UK", LEADS_NONE),
    KX_ICONV(0x400, "CP437", LEADS_NONE),
    KX_ICONV(0x410, "CP850", LEADS_NONE),
    KX_ICONV(0x41D, "CP874", LEADS_NONE),
    KX_ICONV(0x420, "CP932", LEADS_SHIFTJIS),
    KX_ICONV(0x421, "CP936", LEADS_WIDE),
    KX_ICONV(0x422, "CP949", LEADS_WIDE),
    KX_ICONV(0x423, "CP950", LEADS_WIDE),
    KX_ICONV(0x500, "CP1252", LEADS_NONE),
    KX_ICONV(0x501, "CP1250", LEADS_NONE),
    KX_ICONV(0x502, "CP1251", LEADS_NONE),
    KX_ICONV(0x503, "CP1253", LEADS_NONE),
    KX_ICONV(0x504, "CP1254", LEADS_NONE),
    KX_ICONV(0x505, "CP1255", LEADS_NONE),
    KX_ICONV(0x506, "CP1256", LEADS_NONE),
    KX_ICONV(0x507, "CP1257", LEADS_NONE),
    KX_ICONV(0x508, "CP1258", LEADS_NONE),
    KX_ICONV(0x510, "JOHAB", LEADS_WIDE),
};

#undef KX_TABLE
#undef KX_ICONV
#undef KX_ASIAN

// UTF-16 in the machine's byte order, as iconv names it.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const char utf16name[] = "UTF-16BE";
#else
// Naming the byte order also keeps iconv from putting a byte order mark before the text. It has to
// agree with putunit and getunit, which copy units in the machine's own order.
const char utf16name[] = "UTF-16LE";
#endif

// Copies by bytes because d may be an odd address inside a char buffer, where a direct uint16_t
// store would not be allowed.
inline void putunit(char *d, uint16_t u)
{
    memcpy(d, &u, 2);
}

// The counterpart of putunit, with the same freedom from alignment.
inline uint16_t getunit(const char *s)
{
    uint16_t u;
    memcpy(&u, s, 2);
    return u;
}

// A converter between one Mac text encoding and UTF-16, made once.
class Converter
{
  public:
    // Keeps a reference to e, which must outlive the converter; the rows of the encodings table
    // do. It does not throw on a failed iconv_open but leaves usable false for the caller to test.
    explicit Converter(const Encoding &e) : encoding(e)
    {
        if (e.upper != nullptr) {
            // The reverse of the table: ASCII is its own, so a duplicate in the upper half
            // never shadows it; the first byte of a character given twice wins.
            for (int i = 0; i < 128; i++)
                if (e.upper[i] != NOCHAR && e.upper[i] >= 0x80)
                    reverse.emplace_back(e.upper[i], (uint8_t)(0x80 + i));
            // Stability keeps equal units in byte order, and lower_bound finds the first of them.
            // In the Thai table U+0E48 stands at 0x83, 0x88, 0x98 and 0xE8, and so encodes as
            // 0x83.
            std::stable_sort(reverse.begin(), reverse.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            // A table converter needs no iconv, so both descriptors stay at -1 and the destructor
            // has nothing to close.
            usable = true;
            return;
        }
        // iconv_open takes the target first and the source second, so the decoder writes UTF-16
        // and the encoder reads it.
        decoder = iconv_open(utf16name, e.iconvname);
        encoder = iconv_open(e.iconvname, utf16name);
        // Both directions must open. If only one does, the destructor still closes it when the
        // converter is thrown away.
        usable = decoder != (iconv_t)-1 && encoder != (iconv_t)-1;
    }
    ~Converter()
    {
        // The descriptors are tested one by one, since either may have failed or never been
        // opened.
        if (decoder != (iconv_t)-1)
            iconv_close(decoder);
        if (encoder != (iconv_t)-1)
            iconv_close(encoder);
    }
    // A copy would hold the same descriptors and close them a second time.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool isusable() const { return usable; }

    // Script text to UTF-16: the bytes written into d (capacity bytes); full tells that the
    // output ran out before the input did.
    uint32_t decode(const char *s, uint32_t len, char *d, uint32_t capacity, bool &full);
    // UTF-16 (len bytes, an odd last byte ignored) to script text; an unmappable unit becomes
    // "?".
    uint32_t encode(const char *s, uint32_t len, char *d, uint32_t capacity);

    // The byte of a UTF-16 unit in a table encoding; '?' when there is none.
    unsigned char tablebyte(uint16_t u) const
    {
        // ASCII is answered without the search, because the constructor leaves it out of the
        // reverse list. For example, U+0041 gives 0x41 here, while U+00E9 is searched and gives
        // 0x8E in Mac Roman.
        if (u < 0x80)
            return (unsigned char)u;
        auto it =
            std::lower_bound(reverse.begin(), reverse.end(), u,
                             [](const std::pair<uint16_t, uint8_t> &p, uint16_t v) { return p.first < v; });
        // lower_bound gives the first entry not below u, which may be a larger unit or the end, so
        // both are checked before the byte is used.
        return it != reverse.end() && it->first == u ? it->second : (unsigned char)'?';
    }

  private:
    // A linear search is enough for lists of at most six rows. With no extras the loop does not
    // run and the result is null.
    const Extra *extrabyte(unsigned char b) const
    {
        for (uint8_t i = 0; i < encoding.nextras; i++)
            if (encoding.extras[i].byte == b)
                return &encoding.extras[i];
        return nullptr;
    }
    // The same list searched by unit, for encoding.
    const Extra *extraunit(uint16_t u) const
    {
        for (uint8_t i = 0; i < encoding.nextras; i++)
            if (encoding.extras[i].unit == u)
                return &encoding.extras[i];
        return nullptr;
    }

    // Refers to a row of the static table, not to a copy.
    const Encoding &encoding;
    // Pairs of unit and byte, sorted by unit for the binary search in tablebyte; empty for an
    // iconv encoding.
    std::vector<std::pair<uint16_t, uint8_t>> reverse;
    // The value iconv_open returns on failure also marks a descriptor that was never opened, so
    // one test covers both cases.
    iconv_t decoder = (iconv_t)-1;
    iconv_t encoder = (iconv_t)-1;
    bool usable = false;
};

// A table encoding maps byte by byte. An iconv encoding is cut into runs at the added single
// bytes: iconv converts a run, then the added byte is written from its row. The iconv descriptor
// carries state and is shared by all calls on this converter, so one call must end before the next
// starts.
uint32_t Converter::decode(const char *s, uint32_t len, char *d, uint32_t capacity, bool &full)
{
    full = false;
    uint32_t o = 0;
    if (encoding.upper != nullptr) {
        // Each byte gives one two-byte unit. With len 10 and capacity 7, n is 3, six bytes are
        // written and full is set.
        uint32_t n = std::min(len, capacity / 2);
        for (uint32_t i = 0; i < n; i++) {
            unsigned char b = (unsigned char)s[i];
            putunit(d + 2 * i, b < 0x80 ? b : encoding.upper[b - 0x80]);
        }
        full = n < len;
        return n * 2;
    }
    // Null arguments put the descriptor back into its initial state, so nothing left from an
    // earlier call affects this text.
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    uint32_t i = 0;
    while (i < len) {
        // A run up to the next added single byte that stands where a character begins.
        uint32_t j = i;
        // A lead byte moves j on by two, so that a second byte equal to an added byte is not taken
        // for one. In Mac Japanese 0x83 0x80 is one katakana character; stepping by one would
        // split it and read 0x80 as a backslash. The extras are tested before the lead range
        // because some of them lie within it.
        if (encoding.nextras != 0)
            while (j < len && extrabyte((unsigned char)s[j]) == nullptr)
                j += islead(encoding.leads, (unsigned char)s[j]) ? 2 : 1;
        else
            j = len;
        // A lead byte at the very end takes j one past the input. It is then left alone in the
        // run, and iconv reports it as incomplete.
        if (j > len)
            j = len;
        // iconv's signature wants a non-const pointer, though it only reads the input.
        char *in = const_cast<char *>(s + i);
        size_t inleft = j - i;
        while (inleft != 0) {
            char *out = d + o;
            size_t outleft = capacity - o;
            size_t r = iconv(decoder, &in, &inleft, &out, &outleft);
            // iconv moves out even when it fails, so what it converted before the error is kept.
            o = (uint32_t)(out - d);
            if (r != (size_t)-1)
                break;
            // Either iconv ran out of room, or there is none for the replacement unit. As o never
            // exceeds capacity here, the subtraction cannot wrap.
            if (errno == E2BIG || capacity - o < 2) {
                full = true;
                return o;
            }
            // A malformed or incomplete character: the replacement for its first byte.
            putunit(d + o, NOCHAR);
            o += 2;
            // Only one byte is skipped, so the next is tried as the start of a character: Shift
            // JIS 0x83 0x20 gives U+FFFD and then a space. Without this step the same bytes would
            // fail again for ever.
            in++;
            inleft--;
            // The failed character must not leave any state behind for the bytes after it.
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        }
        i = j;
        // If input remains, the scan stopped at an added byte, so extrabyte cannot return null
        // below. Without extras j is len and this part is skipped.
        if (i < len) {
            if (capacity - o < 2) {
                full = true;
                return o;
            }
            putunit(d + o, extrabyte((unsigned char)s[i])->unit);
            o += 2;
            i++;
        }
    }
    return o;
}

// Works in runs like decode, cut at the units that have an added byte. There is no flag for a full
// output: what does not fit is dropped, and the caller sees only the count of bytes written.
uint32_t Converter::encode(const char *s, uint32_t len, char *d, uint32_t capacity)
{
    // Whole units only: a len of 7 becomes 6, so getunit never reads past the end.
    len &= ~1u;
    uint32_t o = 0;
    if (encoding.upper != nullptr) {
        // In a table encoding a unit gives one byte, so the smaller of the two counts is the
        // limit. A surrogate pair counts as two units and gives two question marks.
        uint32_t n = std::min(len / 2, capacity);
        for (uint32_t i = 0; i < n; i++)
            d[i] = (char)tablebyte(getunit(s + 2 * i));
        return n;
    }
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    uint32_t i = 0;
    while (i < len && o < capacity) {
        // The added units come before iconv, so the result does not depend on whether iconv could
        // map them: in Mac Japanese U+00A9 becomes the single byte 0xFD.
        if (encoding.nextras != 0) {
            if (const Extra *x = extraunit(getunit(s + i))) {
                d[o++] = (char)x->byte;
                i += 2;
                continue;
            }
        }
        // The unit at i is known not to be an added one, so the scan moves on by at least one unit
        // and the outer loop advances.
        uint32_t j = i;
        if (encoding.nextras != 0)
            while (j < len && extraunit(getunit(s + j)) == nullptr)
                j += 2;
        else
            j = len;
        char *in = const_cast<char *>(s + i);
        size_t inleft = j - i;
        while (inleft >= 2 && o < capacity) {
            char *out = d + o;
            size_t outleft = capacity - o;
            size_t r = iconv(encoder, &in, &inleft, &out, &outleft);
            o = (uint32_t)(out - d);
            if (r != (size_t)-1)
                break;
            // The next character does not fit, for instance a two-byte one with a single byte
            // left; the text ends before it.
            if (errno == E2BIG)
                return o;
            // Nothing could be consumed: "?" for one unit.
            d[o++] = '?';
            in += 2;
            inleft -= 2;
            iconv(encoder, nullptr, nullptr, nullptr, nullptr);
        }
        // If the inner loop ended because the output was full, the outer condition ends the
        // conversion too, so the input passed over here does not matter.
        i = j;
    }
    return o;
}

// The converter of a Mac text encoding, made on first use; null when there is none.
Converter *converterfor(uint32_t macencoding)
{
    // Owns the converters until the program ends, so the plain pointers handed out stay valid. A
    // null entry is stored for an unknown or unusable encoding too, which saves searching and
    // opening it again on later calls.
    static std::map<uint32_t, std::unique_ptr<Converter>> made;
    auto it = made.find(macencoding);
    if (it != made.end())
        return it->second.get();
    std::unique_ptr<Converter> c;
    for (const Encoding &e : encodings)
        if (e.number == macencoding) {
            c.reset(new Converter(e));
            if (!c->isusable())
                c.reset();
            break;
        }
    // The pointer must be taken before the move, which leaves c null.
    Converter *result = c.get();
    made.emplace(macencoding, std::move(c));
    return result;
}

// {character set, Mac script code}, searched in this order.
const uint8_t scriptcodetocharsets[18][2] = {
    {0, 0}, {1, 0},  {2, 1}, {3, 2},   {7, 7},   {8, 7},   {9, 7},   {10, 7},  {5, 4},
    {6, 5}, {12, 6}, {4, 3}, {11, 29}, {15, 30}, {16, 29}, {14, 21}, {13, 25}, {17, 126},
};

// Marks text that is UTF-16 already. It is no number in the encodings table, so callers test for
// it before they ask for a converter.
const uint8_t UNICODE_SCRIPT = 126;

// Code pages and the Mac text encodings they convert as.
const uint16_t codepages[][2] = {
    {437, 0x400},  {850, 0x400},  {932, 0x420},  {949, 0x422},  {1361, 0x510}, {936, 0x421},
    {950, 0x423},  {1253, 0x503}, {1254, 0x504}, {1258, 0x508}, {1255, 0x505}, {1256, 0x506},
    {1257, 0x507}, {1251, 0x502}, {874, 0x41D},  {1250, 0x501}, {1252, 0x500},
};

} // namespace

// The result of converterfor(0) needs no null test: the Mac Roman row is a table, and a table
// converter is always usable. A unit that Mac Roman lacks gives a question mark.
unsigned char KXS_unicodetomacroman(uint16_t unit)
{
    if (unit < 0x80)
        return (unsigned char)unit;
    return converterfor(0)->tablebyte(unit);
}

// Several character sets share a script: 7 to 10 all give 7. An unknown one gives 0, the same as
// character sets 0 and 1.
uint8_t KXS_charsettolangid(uint8_t charset)
{
    for (const auto &r : scriptcodetocharsets)
        if (r[0] == charset)
            return r[1];
    return 0;
}

// Not a full inverse of KXS_charsettolangid, because the first row with the script wins: 7 gives 7
// and never 8 to 10, 29 gives 11 and not 16, and 0 gives 0 and not 1. An unknown script also gives
// 0.
uint8_t KXS_langidtocharset(uint8_t scriptcode)
{
    for (const auto &r : scriptcodetocharsets)
        if (r[1] == scriptcode)
            return r[0];
    return 0;
}

// Reads one byte at p, which must be the start of a character, since a second byte can have a lead
// byte's value.
bool KXS_isleadbyte(uint8_t charset, const char *p)
{
    if (charset == 0 || p == nullptr)
        return false;
    unsigned char b = (unsigned char)*p;
    // Through the table, character sets 2, 3, 4 and 13 reach the two-byte scripts 1, 2, 3 and 25.
    // The others, Unicode among them, give false.
    switch (KXS_charsettolangid(charset)) {
    case 1:
        return islead(LEADS_SHIFTJIS, b);
    case 2:
    case 3:
    case 25:
        return islead(LEADS_HIGH, b);
    default:
        return false;
    }
}

bool KXS_imeisunicode()
{
    return true;
}

// Lengths are in bytes on both sides. Output that does not fit is cut off, and destlength tells
// what was written.
void KXS_multibytetounicode(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset)
{
    destlength = 0;
    if (destbufferlength == 0 || d == nullptr) {
        // Without a buffer the call only answers a size, without reading s: two bytes for each
        // input byte, as single-byte text needs; two-byte characters take less.
        destlength = len * 2;
        return;
    }
    uint8_t script = KXS_charsettolangid(charset);
    if (script == UNICODE_SCRIPT) {
        // The text is copied as it is, rounded down to whole units: 7 bytes into a larger buffer
        // copy 6.
        destlength = std::min(len, destbufferlength) & ~1u;
        memcpy(d, s, destlength);
        return;
    }
    Converter *c = converterfor(script);
    // Without a converter for the script, destlength stays 0 and d is not touched.
    if (c == nullptr || len == 0)
        return;
    bool full;
    // The value of full is not passed on; decode needs somewhere to put it.
    destlength = c->decode(s, len, d, destbufferlength, full);
}

// The reverse of KXS_multibytetounicode, with len again in bytes, so that one unit counts as two.
void KXS_unicodetomultibyte(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset)
{
    destlength = 0;
    if (destbufferlength == 0 || d == nullptr) {
        // The size answer for a call without a buffer: character set 0 takes one byte for each
        // unit, while the others get a generous four bytes for each unit.
        destlength = charset == 0 ? len / 2 : len * 2;
        return;
    }
    // Less than one whole unit holds no character.
    if (len < 2)
        return;
    uint8_t script = KXS_charsettolangid(charset);
    if (script == UNICODE_SCRIPT) {
        destlength = std::min(len, destbufferlength) & ~1u;
        memcpy(d, s, destlength);
        return;
    }
    Converter *c = converterfor(script);
    if (c == nullptr)
        return;
    destlength = c->encode(s, len, d, destbufferlength);
}

// destlength is the capacity on entry and the count written on return; no terminating zero is
// added. The output is Mac Roman, one byte for each character or for each broken piece of input.
void KXS_utf8tonative(const char *s, uint32_t len, char *d, uint32_t &destlength)
{
    const unsigned char *p = (const unsigned char *)s;
    // Kept aside because destlength is overwritten at the end.
    const uint32_t capacity = destlength;
    uint32_t o = 0;
    uint32_t i = 0;
    while (i < len && o < capacity) {
        unsigned char c = p[i];
        uint32_t cp;
        uint32_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The range starts at 0xC2 because 0xC0 and 0xC1 could only begin an overlong form of
            // ASCII. The mask keeps the lead byte's payload bits, and n is the length of the
            // sequence.
            cp = c & 0x1F;
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            n = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            n = 4;
        } else {
            // A stray continuation byte or a byte that cannot begin a sequence costs one byte of
            // input and gives one question mark.
            d[o++] = '?';
            i++;
            continue;
        }
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC,
        // the euro sign, which Mac Roman holds at 0xDB.
        uint32_t k = 1;
        while (k < n && i + k < len && (p[i + k] & 0xC0) == 0x80) {
            cp = (cp << 6) | (p[i + k] & 0x3F);
            k++;
        }
        if (k < n) {
            // A sequence cut short: one replacement for what was read of it.
            d[o++] = '?';
            // The byte that broke the sequence is not skipped but read again as a start: E2 82 41
            // gives a question mark and then A.
            i += k;
            continue;
        }
        i += n;
        // The test comes before the cast, which would otherwise cut U+1F600 down to the unrelated
        // unit 0xF600.
        d[o++] = cp <= 0xFFFF ? (char)KXS_unicodetomacroman((uint16_t)cp) : '?';
    }
    destlength = o;
}

// destlength works as in KXS_utf8tonative: capacity in, bytes written out. The table gives 16-bit
// units, so no character needs more than three bytes.
void KXS_nativetoutf8(const char *s, uint32_t len, char *d, uint32_t &destlength)
{
    const uint32_t capacity = destlength;
    uint32_t o = 0;
    for (uint32_t i = 0; i < len; i++) {
        uint16_t u = KXmacromantounicode[(unsigned char)s[i]];
        uint32_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // Stops before a character that does not fit whole, so the output never ends in a partial
        // sequence.
        if (o + need > capacity)
            break;
        if (need == 1)
            d[o++] = (char)u;
        else if (need == 2) {
            // For example, byte 0x8E is U+00E9 and becomes C3 A9.
            d[o++] = (char)(0xC0 | (u >> 6));
            d[o++] = (char)(0x80 | (u & 0x3F));
        } else {
            d[o++] = (char)(0xE0 | (u >> 12));
            d[o++] = (char)(0x80 | ((u >> 6) & 0x3F));
            d[o++] = (char)(0x80 | (u & 0x3F));
        }
    }
    destlength = o;
}

void KXS_nativetoutf16(const char *s, uint32_t len, uint16_t *d, uint32_t &destunits)
{
    uint32_t written = 0;
    // Character set 1 leads to script 0, Mac Roman. destunits counts units, hence the doubling
    // here and the halving below. With no buffer or destunits 0, the size answer of len * 2 bytes
    // comes back as len units.
    KXS_multibytetounicode(s, len, (char *)d, destunits * 2, written, 1);
    destunits = written / 2;
}

void KXS_utf16tonative(const uint16_t *s, uint32_t units, char *d, uint32_t &destlength)
{
    uint32_t written = 0;
    // With no buffer or a destlength of 0 this becomes a size query, and as the character set is 1
    // and not 0 it answers four bytes for each unit.
    KXS_unicodetomultibyte((const char *)s, units * 2, d, destlength, written, 1);
    destlength = written;
}

// False means only that the buffer was missing or too small, and written then holds a size to
// retry with. An encoding without a converter gives true with nothing written, so callers must
// look at written as well.
bool KXSTextConvertToUnicode(uint32_t encoding, const char *s, uint32_t len, char *d,
                             uint32_t destbufferlength, uint32_t &written)
{
    written = 0;
    if (len == 0)
        return true;
    uint32_t macencoding = 0;
    bool known = false;
    // Three ranges are told apart. From 65536 up it is a code page: 66788 is page 1252 and
    // converts as 0x500. Pages from 10000 up that are not in the table are Mac encodings: 75542 is
    // page 10006, Mac encoding 6. From 1024 to 65535 the Mac encoding follows after taking off
    // 1024, and lower numbers are unknown.
    if (encoding > 65535) {
        uint32_t page = encoding - 65536;
        for (const auto &cp : codepages)
            if (cp[0] == page) {
                macencoding = cp[1];
                known = true;
                break;
            }
        if (!known && page >= 10000) {
            macencoding = page - 10000;
            known = true;
        }
    } else if (encoding >= 1024) {
        macencoding = encoding - 1024;
        known = true;
    }
    Converter *c = known ? converterfor(macencoding) : nullptr;
    if (c == nullptr)
        return true;
    bool full = false;
    uint32_t made = d != nullptr ? c->decode(s, len, d, destbufferlength, full) : 0;
    if (full || d == nullptr) {
        // A generous size, twice the two bytes that a single-byte character needs. Whatever was
        // already written into d should be ignored.
        written = len * 4;
        return false;
    }
    written = made;
    return true;
}

// Appends to out and keeps what is there. c should be a valid code point up to 0x10FFFF, as the
// value is not checked. For example, U+1F600 takes the last branch and gives F0 9F 98 80.
void KXS_pututf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string KXS_toutf8(const char *s, size_t len)
{
    // Three bytes is the most one Mac Roman character can take, so the text is never cut short.
    // The extra byte keeps the buffer non-empty when len is 0.
    std::string out(len * 3 + 1, '\0');
    uint32_t written = uint32_t(out.size());
    KXS_nativetoutf8(s, uint32_t(len), &out[0], written);
    out.resize(written);
    return out;
}

std::string KXS_fromutf8(const char *s, size_t len)
{
    // Each output byte uses up at least one input byte, so len bytes are enough; resize then drops
    // the rest, as when the three bytes of a euro sign become one.
    std::string out(len + 1, '\0');
    uint32_t written = uint32_t(out.size());
    KXS_utf8tonative(s, uint32_t(len), &out[0], written);
    out.resize(written);
    return out;
}
