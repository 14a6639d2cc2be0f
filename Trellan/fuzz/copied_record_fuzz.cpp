// The data folder's record of copied files ("trellan.copied") on arbitrary bytes, and a file name
// of arbitrary bytes after the first 0xFF: the name's line is one line, found once recorded, and
// another name's line is another; the name as shown on the console holds no control character.
#include "Platform/fuzz/FuzzSupport.h"
#include "Trellan/DataFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\xff');
    const std::string record = input.substr(0, split);
    const std::string name = split == std::string::npos ? "Branch.cfg" : input.substr(split + 1);
    const std::string line = data_folder::CopiedLine(name, size, -static_cast<long long>(split));
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
        fuzzsupport::Fail("a record line holds a line's end", line);
    data_folder::HasLine(record, line);
    const std::string more = record + (record.empty() || record.back() == '\n' ? "" : "\n") + line + "\n";
    if (!data_folder::HasLine(more, line))
        fuzzsupport::Fail("a recorded line is not found", more);
    // Names that differ give lines that differ.
    if (data_folder::CopiedLine(name + "\n", 1, 0) == data_folder::CopiedLine(name + "%0A", 1, 0))
        fuzzsupport::Fail("two names give one line", name);
    // Shown, a name is printable text: no C0 or DEL byte, no C1 control in UTF-8; a backslash is
    // doubled, so an escape read there is one.
    const std::string shown = data_folder::Shown(name);
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        const unsigned char next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
            fuzzsupport::Fail("a name is shown with a control character", shown);
    }
    if (data_folder::Shown(name + "\\") != data_folder::Shown(name) + "\\\\")
        fuzzsupport::Fail("a backslash is not shown doubled", shown);
    return 0;
}
