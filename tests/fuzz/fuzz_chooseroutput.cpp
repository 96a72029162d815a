// The choosers' reading of a chooser program's output. The input up to its first NUL is the
// file types, one "label|ext,ext|TYPE" a line, the rest the program's output: it is read as the
// chosen paths, as the label of the record that lists the first and as a colour.
#include "systemdialogs.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t cut = input.find('\0');
    std::string typetext = cut == std::string::npos ? std::string() : input.substr(0, cut);
    std::string output = cut == std::string::npos ? input : input.substr(cut + 1);
    std::vector<std::string> types;
    size_t start = 0;
    while (!typetext.empty() && start <= typetext.size()) {
        size_t end = typetext.find('\n', start);
        if (end == std::string::npos)
            end = typetext.size();
        types.push_back(typetext.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FilterRecord> records = build_filter_records_from_types(types);
    std::string answer = KXA_answerlines(output);
    // No empty line is kept.
    if (!answer.empty() &&
        (answer.front() == '\n' || answer.back() == '\n' || answer.find("\n\n") != std::string::npos))
        abort();
    std::string label = KXA_answerlabel(records, answer);
    bool known = records.empty() && label.empty();
    for (const FilterRecord &r : records)
        known = known || r.label == label;
    if (!known)
        abort();
    int r = -1, g = -1, b = -1;
    if (KXA_answercolor(output, r, g, b) && (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255))
        abort();
    return 0;
}
