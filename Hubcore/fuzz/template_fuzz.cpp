// A template from outside: the parser reads any bytes without harm, a template that parses also
// generates once every field holds a value of its form, and the line reader holds its limits.
#include "Hubcore/TemplateFile.h"
#include "Hubcore/TemplateFileParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Aborting makes the fuzzer count a broken rule as a crash and keep the input; callers rely on it
// not returning.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "template fuzz: %s\n", what);
    std::abort();
}

// One private folder per process for the input and the output.
const std::string& Folder()
{
    static const std::string folder = [] {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/template-fuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            Fail("no folder");
        return std::string(tmpl);
    }();
    return folder;
}

// Mode "wb" truncates, so a short input keeps no tail of a longer one before it.
void WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty input skips fwrite, as data may then be null, and leaves an empty file.
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size))
        Fail("cannot write the input");
    std::fclose(f);
}

// Each value must be one that SetFieldValue accepts for that type, or the run fails on a good
// template.
const char* ValueOf(FTID type)
{
    switch (type) {
    case FTID_NUMBER:
        return "42";
    case FTID_IPADDRESS:
        return "10.1.2.3";
    case FTID_IPXADDRESS:
        return "A1";
    default:
        return "value";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = Folder() + "/in.tpl";
    const std::string output = Folder() + "/Template.out";
    WriteInput(input, data, size);

    CTemplateFileParser parser;
    parser.SetInputFileName(input.c_str());
    parser.SetOutputFileName(output.c_str());
    const HRESULT parsed = parser.Parse();
    // Starting at -1 makes an answer of S_OK that leaves a value unset fail the range checks.
    int count = -1, start = -1, end = -1;
    if (parser.GetNumberOfFields(&count) != S_OK || count < 0 || count > TEMPLATE_MAX_FIELDS)
        Fail("field count out of range");
    // Checked after failed parses too. Signs are tested before the casts, and the end itself is
    // allowed: for 10 bytes, 10 passes and 11 fails.
    if (parser.GetErrorOffset(&start, &end) != S_OK || start < 0 || end < 0 ||
        static_cast<size_t>(start) > size || static_cast<size_t>(end) > size)
        Fail("error offsets out of range");
    if (parsed == S_OK) {
        for (int i = 0; i < count; ++i) {
            FTID type = FTID_NONE;
            if (parser.GetFieldType(i, &type) != S_OK || parser.SetFieldValue(i, CString(ValueOf(type))) != S_OK)
                Fail("a parsed field takes no value of its form");
        }
        if (parser.Generate() != S_OK)
            Fail("a template that parses does not generate");
    } else if (parsed != E_FAIL) {
        Fail("Parse answered neither S_OK nor E_FAIL");
    }

    // Reads the same input whatever Parse answered; a file the reader refuses is no failure.
    CTemplateFile lines(input.c_str());
    if (lines.IsValid() == S_OK) {
        int n = 0;
        if (lines.GetNumberOfLines(&n) != S_OK)
            Fail("a valid file has no line count");
        for (int i = 0; i < n; ++i) {
            CString line;
            // IsEmpty comes first, so the index never becomes -1.
            if (lines.GetLine(i, line) != S_OK || line.IsEmpty() || line[line.GetLength() - 1] != '\n')
                Fail("a stored line does not end in its newline");
        }
    }
    return 0;
}
