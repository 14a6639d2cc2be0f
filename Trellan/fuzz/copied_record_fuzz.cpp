// The data folder's record of copied files ("trellan.copied") on arbitrary bytes, and a file name
// of arbitrary bytes after the first 0xFF: the name's line is one line, found once recorded, and
// another name's line is another.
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
    return 0;
}
