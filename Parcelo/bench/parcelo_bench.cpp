// Bus fan-out and archive round trips. Run by hand: build with -DTRELLAN_BENCH=ON.
#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A plain long is enough for the count, since delivery runs on the sending thread and the
// benchmark sends from one.
class Counter : public CMessageTarget {
public:
    explicit Counter(DWORD group) : CMessageTarget(group, 1, 1) { JoinBus(); }
    long OnMessage(DWORD, DWORD, LPARAM) override
    {
        ++count;
        return 0;
    }
    long count = 0;
};

// state.range(0) members in the target group, as many again in other groups.
void BM_SendToGroup(benchmark::State& state)
{
    const DWORD group = CMessageTarget::NewGroup();
    std::vector<std::unique_ptr<Counter>> members;
    // Each pass adds one hearer and one member of a fresh group that the send must skip: with 16,
    // the bus holds 32 members and 16 hear the message.
    for (int i = 0; i < state.range(0); ++i) {
        members.push_back(std::make_unique<Counter>(group));
        members.push_back(std::make_unique<Counter>(CMessageTarget::NewGroup()));
    }
    for (auto _ : state)
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, 10055, 0, group);
    // Items are deliveries to hearers; skipped members add time but are not counted.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendToGroup)->Arg(1)->Arg(16)->Arg(256);

// Restore must read the fields in the order in which save writes them, or the type tags no longer
// match.
struct Record : CArchiveObject {
    int a = 1;
    long b = 2;
    CString text = "FastEthernet0";
    std::u16string wide = u"SetupRoot";
    long OnSaveToArchive(CArchiver& ar) override
    {
        ar << a << b << text << wide;
        return S_OK;
    }
    long OnRestoreFromArchive(CArchiver& ar) override
    {
        ar >> a >> b >> text >> wide;
        return S_OK;
    }
};

void BM_ArchiveRoundTrip(benchmark::State& state)
{
    // The records are both source and destination. Restoring puts back the values just saved, so
    // every iteration archives the same data.
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CArchiver out;
        out.CreateForMemoryOut(4096);
        for (auto& r : records)
            out << r;
        CArchiver in;
        in.OpenForMemoryIn(out.GetBytes());
        for (auto& r : records)
            in >> r;
        benchmark::DoNotOptimize(in.AtEnd());
    }
    // One item is a record written and read back, including its share of opening both archives.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArchiveRoundTrip)->Arg(10)->Arg(1000);

}  // namespace
