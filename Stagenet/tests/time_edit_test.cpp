// The time-of-day field in the cost control page, in 24- and 12-hour form: what SetTime shows,
// what GetTime and IsValid answer, the checks when a part is left and the moves between parts.
#include "CostTestSupport.h"
#include "Devstore/KVTSettings.h"
#include "Trellan/Console.h"
#include "Trellan/PageView.h"
#include "Widgetry/FrameMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cost_test::CostTest;
using cost_test::kCostControl;
constexpr int kStart = CCostControlTopic::kStart, kEnd = CCostControlTopic::kEnd;
// The parts of the start time, the page's first time field.
constexpr int kHours = CTimeEdit::kFirstId, kMinutes = kHours + 1, kAmPm = kHours + 2;

class TimeEditTest : public CostTest {
protected:
    // The part's text selected, as a double click does.
    void SelectAll(int part) { TimeField(kStart).Field(part).SetSel(0, -1); }
};

TEST_F(TimeEditTest, SetTimeShowsEachFormAndGetTimeAnswersTwentyFourHours)
{
    const struct {
        bool twentyFour;
        const char* time;
        const char* shown;
    } cases[] = {
        {true, "00:05", "00|05"},     {true, "7:5", "07|05"},       {true, "23:59", "23|59"},
        {false, "00:10", "12|10|AM"}, {false, "07:05", "07|05|AM"}, {false, "11:00", "11|00|AM"},
        {false, "12:30", "12|30|PM"}, {false, "13:45", "01|45|PM"}, {false, "23:59", "11|59|PM"},
    };
    for (bool form : {true, false}) {
        Open(form);
        for (const auto& c : cases) {
            if (c.twentyFour != form)
                continue;
            SCOPED_TRACE(c.time);
            TimeField(kStart).SetTime(c.time);
            EXPECT_EQ(Fields(kStart), c.shown);
            EXPECT_TRUE(TimeField(kStart).IsValid());
            const std::string expected = std::string(c.time) == "7:5" ? "07:05" : c.time;
            EXPECT_EQ(TimeField(kStart).GetTime().Str(), expected);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(TimeEditTest, IsValidWantsACompleteTimeAndReadsAmPmWithoutRegardToCase)
{
    const struct {
        bool twentyFour;
        const char* parts[3];
        bool valid;
        const char* time;
    } cases[] = {
        {true, {"07", "30"}, true, "07:30"},
        {true, {"07", "75"}, false, nullptr},
        {true, {"24", "00"}, false, nullptr},
        {true, {"", "10"}, false, nullptr},
        {false, {"07", "30", "am"}, true, "07:30"},
        {false, {"12", "00", "am"}, true, "00:00"},
        {false, {"07", "30", "pm"}, true, "19:30"},
        {false, {"13", "00", "PM"}, false, nullptr},
        {false, {"00", "00", "AM"}, false, nullptr},
        {false, {"07", "30", ""}, false, nullptr},
        {false, {"07", "30", "XM"}, false, nullptr},
    };
    for (bool form : {true, false}) {
        Open(form);
        for (const auto& c : cases) {
            if (c.twentyFour != form)
                continue;
            SCOPED_TRACE(std::string(c.parts[0]) + ":" + c.parts[1] + (form ? "" : std::string(" ") + c.parts[2]));
            for (int n = 0; n < (form ? 2 : 3); ++n)
                TimeField(kStart).Field(n).SetWindowText(c.parts[n]);
            EXPECT_EQ(TimeField(kStart).IsValid() != FALSE, c.valid);
            if (c.valid) {
                EXPECT_EQ(TimeField(kStart).GetTime().Str(), c.time);
            }
        }
        TearDown();
        SetUp();
    }
}

// A value out of its part's range is refused with a beep, and the field stays as it was before
// what was typed: never the range's limit in its place.
TEST_F(TimeEditTest, AValueOutOfRangeIsRefusedWithABeepAndTheFieldStaysAsItWas)
{
    Open(true);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    FocusPart(kStart, kHours);
    EXPECT_EQ(Fields(kStart), "00|00");  // focusing keeps 00
    SelectAll(0);
    Type("12");
    EXPECT_EQ(FocusId(), kMinutes);  // two digits move on
    const size_t before = Beeps();
    // Minutes of 75 typed on from the hours: all of it refused.
    Type("75");
    EXPECT_EQ(Fields(kStart), "00|00");
    EXPECT_EQ(FocusId(), kHours);  // where the typing began
    EXPECT_EQ(Beeps(), before + 1);

    // Typed into the minutes alone: refused, the minutes kept.
    User().DoubleClick(kMinutes);
    Type("75");
    EXPECT_EQ(Fields(kStart), "00|00");
    EXPECT_EQ(FocusId(), kMinutes);
    EXPECT_EQ(Beeps(), before + 2);

    // A letter in the hours is dropped with a beep.
    User().DoubleClick(kHours);
    Type("x");
    EXPECT_EQ(Beeps(), before + 3);
    EXPECT_EQ(Fields(kStart), "00|00");

    // An hour of 30: refused (the hours selected again with a double click: the refusal stopped
    // what was typed until then).
    User().DoubleClick(kHours);
    Type("3");
    Type("0");
    EXPECT_EQ(Fields(kStart), "00|00");
    EXPECT_EQ(Beeps(), before + 4);
    EXPECT_EQ(FocusId(), kHours);
    // A valid one-digit hour left by Tab: on to the minutes, and the hour gets its "0".
    User().DoubleClick(kHours);
    Type("7\t");
    EXPECT_EQ(FocusId(), kMinutes);
    EXPECT_EQ(Fields(kStart), "07|00");
}

// An hour out of range in a 12-hour field is told with words that hold for that field: 13 and 0
// are out of range beside AM/PM.
TEST_F(TimeEditTest, AnHourOutOfRangeIsToldWithTheRangeOfTheFieldsForm)
{
    const struct {
        bool twentyFour;
        const char* typed;
        const char* range;
    } cases[] = {{false, "13:45", "with AM or PM, hours are from 1 to 12"}, {false, "0:45", "with AM or PM, hours are from 1 to 12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Open(c.twentyFour);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        FocusPart(kStart, kHours);
        SelectAll(0);
        Type(c.typed);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(kTimeRangeHelpId));
        EXPECT_NE(HelpText().find(c.range), std::string::npos) << HelpText();
        TearDown();
        SetUp();
    }
}

// Entered with Alt and the label's letter, whatever the field held: a time typed or pasted over it
// ends as typed, and what cannot be a time is refused with a beep, the field as it was.
TEST_F(TimeEditTest, ATimeTypedOrPastedOverAnyFillEndsAsTyped)
{
    const char* fills[] = {"", "07", "00:00"};
    const struct {
        bool twentyFour;
        const char* way;
        const char* typed;  // '\b': Backspace
        const char* pasted;
        const char* reads[3];  // what the page reads after each fill; null: what it read before
        size_t beeps;
    } ways[] = {
        {true, "with a colon", "8:30", nullptr, {"08:30", "08:30", "08:30"}, 0},
        {true, "without", "0830", nullptr, {"08:30", "08:30", "08:30"}, 0},
        {true, "minutes above 59", "8:75", nullptr, {nullptr, nullptr, nullptr}, 1},
        {true, "Backspace", "8:3\b30", nullptr, {"08:30", "08:30", "08:30"}, 0},
        {true, "a third part", "8:30:1", nullptr, {nullptr, nullptr, nullptr}, 2},
        {true, "a paste", nullptr, "8:30\n", {"08:30", "08:30", "08:30"}, 0},
        {true, "a paste of a part", nullptr, "8:3", {nullptr, nullptr, nullptr}, 1},
        {false, "one digit", "8", nullptr, {"none", "07:08", "08:00"}, 0},
        // Backspace in the empty minutes goes back to the hours, where the 8 begins a new time.
        {false, "Backspace, one digit", "\b8", nullptr, {"none", "none", "08:00"}, 0},
        {false, "with a colon", "8:30pm", nullptr, {"20:30", "20:30", "20:30"}, 0},
        {false, "without", "0830pm", nullptr, {"20:30", "20:30", "20:30"}, 0},
        {false, "a paste", nullptr, "8:30 PM", {"20:30", "20:30", "20:30"}, 0},
    };
    for (bool form : {true, false}) {
        Open(form);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        auto reads = [this] {
            CTimeEdit& edit = TimeField(kStart);
            return edit.IsValid() ? edit.GetTime().Str() : std::string("none");
        };
        for (const auto& w : ways) {
            if (w.twentyFour != form)
                continue;
            for (size_t f = 0; f < 3; ++f) {
                SCOPED_TRACE(std::string(form ? "24-hour, \"" : "12-hour, \"") + fills[f] + "\" " + w.way);
                User().SetRoot(Page());
                User().Focus(CCostControlTopic::kOneChannel);
                TimeField(kStart).SetTime(fills[f]);
                User().PressKey('E', window::ScriptedUser::kAlt);
                Settle();
                CWnd* focus = CWnd::GetFocus();
                ASSERT_TRUE(focus && focus->GetParent() == &TimeField(kStart));
                const std::string before = reads();
                const size_t beeps = Beeps();
                for (const char* c = w.typed; c && *c; ++c) {
                    if (*c == '\b')
                        User().PressKey(VK_BACK);
                    else
                        User().TypeText(std::string(1, *c));
                    Settle();
                }
                if (w.pasted)
                    User().Paste(w.pasted);
                Settle();
                EXPECT_EQ(reads(), w.reads[f] ? w.reads[f] : before) << Fields(kStart);
                EXPECT_EQ(Beeps() - beeps, w.beeps);
            }
        }
        TearDown();
        SetUp();
    }
}

// Every way into the start time by every fill, by what is typed: the time ends as typed, or the
// page shows the refusal in its help pane and the field has not changed since; never another time
// in silence.
TEST_F(TimeEditTest, ATimeTypedOrPastedAnyWayIntoAnyFillEndsAsTypedOrIsRefused)
{
    const char* fills[] = {"", "07", "11:30"};
    const struct {
        bool twentyFour;
        const char* what;
        const char* typed;
        const char* reads;   // null: refused
        const char* pasted;  // the same pasted; null: refused
    } shapes[] = {
        {true, "with a colon", "7:45", "07:45", "07:45"},
        {true, "without", "0745", "07:45", nullptr},
        {true, "minutes above 59", "7:75", nullptr, nullptr},
        {true, "a third part", "7:45:1", nullptr, nullptr},
        {true, "a letter", "7:4x", nullptr, nullptr},
        {true, "a letter first", "x7:45", nullptr, nullptr},
        {false, "with a colon and p", "7:45p", "19:45", nullptr},
        {false, "without, pm", "0745pm", "19:45", nullptr},
        {false, "with a blank and am", "7:45 am", "07:45", "07:45"},
        {false, "a digit after AM/PM", "7:45p1", nullptr, nullptr},
        {false, "a letter", "7:4x", nullptr, nullptr},
        {false, "a letter first", "x7:45p", nullptr, nullptr},
    };
    for (bool form : {true, false}) {
        const std::vector<std::string> ways = {"Alt+E", "click hours", "click minutes", "double click hours",
                                               "double click minutes", "select all", "Home", "End", "Delete",
                                               "Backspace", "paste", form ? "" : "click AM/PM"};
        Open(form);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        CTimeEdit& edit = TimeField(kStart);
        for (const std::string& way : ways) {
            if (way.empty())
                continue;
            const bool paste = way == "paste";
            for (const char* fill : fills) {
                for (const auto& shape : shapes) {
                    if (shape.twentyFour != form)
                        continue;
                    SCOPED_TRACE(std::string(form ? "24-hour, " : "12-hour, ") + way + ", \"" + fill + "\", " + shape.what);
                    User().SetRoot(Page());
                    User().Focus(CCostControlTopic::kOneChannel);
                    edit.SetTime(fill);
                    Settle();
                    User().SetRoot(&edit);
                    const int part = way.find("hours") != std::string::npos     ? kHours
                                     : way.find("minutes") != std::string::npos ? kMinutes
                                                                                : kAmPm;
                    if (way.rfind("click", 0) == 0) {
                        User().Click(part);
                    } else if (way.rfind("double click", 0) == 0) {
                        User().DoubleClick(part);
                    } else if (way == "select all") {
                        User().Click(kMinutes);
                        User().PressKey('A', MK_CONTROL);
                    } else {
                        User().PressKey('E', window::ScriptedUser::kAlt);
                        if (way == "Backspace")
                            User().PressKey(VK_END);
                        if (way == "Home" || way == "End" || way == "Delete" || way == "Backspace")
                            User().PressKey(way == "Home"  ? VK_HOME
                                            : way == "End" ? VK_END
                                            : way == "Delete" ? VK_DELETE
                                                              : VK_BACK);
                    }
                    Settle();
                    CWnd* focus = CWnd::GetFocus();
                    ASSERT_TRUE(focus && focus->GetParent() == &edit);
                    if (paste)
                        User().Paste(shape.typed);
                    else
                        Type(shape.typed);
                    Settle();
                    const int shown = Page()->ShownRtfID();
                    const bool refused = shown == static_cast<int>(kNotATimeHelpId) || shown == static_cast<int>(kTimeRangeHelpId);
                    if (const char* reads = paste ? shape.pasted : shape.reads) {
                        EXPECT_FALSE(refused) << Fields(kStart);
                        EXPECT_EQ(edit.IsValid() ? edit.GetTime().Str() : std::string("none"), reads) << Fields(kStart);
                    } else {
                        EXPECT_TRUE(refused) << "not told, or changed after it was: " << Fields(kStart) << " help " << shown;
                    }
                }
            }
        }
        TearDown();
        SetUp();
    }
}

// AM/PM is chosen by typing A or P into it, however it was entered; a time left incomplete is
// refused on Next with words that say so.
TEST_F(TimeEditTest, AOrPChoosesTheHalfOfTheDayAndAnIncompleteTimeIsToldOnNext)
{
    const struct {
        const char* way;
        const char* typed;
        const char* shown;  // null: refused
    } cases[] = {
        {"click", "p", "11|30|PM"},   {"double click", "pm", "11|30|PM"}, {"Tab", "P", "11|30|PM"},
        {"click", "a", "11|30|AM"},   {"double click", "x", nullptr},     {"Tab", "q", nullptr},
    };
    Open(false);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    CTimeEdit& edit = TimeField(kStart);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " " + c.typed);
        edit.SetTime("11:30");
        User().SetRoot(&edit);
        if (std::string(c.way) == "Tab") {
            User().Click(kMinutes);
            User().PressKey(VK_TAB);
        } else if (std::string(c.way) == "click") {
            User().Click(kAmPm);
        } else {
            User().DoubleClick(kAmPm);
        }
        Type(c.typed);
        EXPECT_EQ(Fields(kStart), c.shown ? c.shown : "11|30|AM");
        EXPECT_EQ(Page()->ShownRtfID() == static_cast<int>(kNotATimeHelpId), c.shown == nullptr);
    }
    User().Click(kAmPm);
    Type("p");
    Next();
    EXPECT_EQ(Current(), "PageHarness\\End");
    CKVTSettings* kvt = nullptr;
    ASSERT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
    char start[101] = {};
    kvt->GetStartTime(start, sizeof start);
    EXPECT_STREQ(start, "23:30");

    // Back, AM/PM deleted: Next stays and says the time is not complete.
    User().SetRoot(Frame());
    User().Click(CWizardNavBar::kBack);
    Settle();
    ASSERT_EQ(Current(), kCostControl);
    User().SetRoot(&TimeField(kStart));
    User().DoubleClick(kAmPm);
    User().PressKey(VK_DELETE);
    Next();
    EXPECT_EQ(Current(), kCostControl);
    EXPECT_TRUE(Page()->GetDlgItem(CCostControlTopic::kStartIndicator)->IsWindowVisible());
    const std::string help = HelpText();
    EXPECT_NE(help.find("not complete"), std::string::npos) << help;
}

// A refused first key stops the rest of what is typed: the time is kept and the words stay. A
// separator after the last part has nowhere to go and is refused too.
TEST_F(TimeEditTest, ARefusedFirstKeyStopsTheRestOfWhatIsTyped)
{
    Open(true);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    CTimeEdit& edit = TimeField(kStart);
    for (const char* typed : {"x5", ":5", "x07:05"}) {
        SCOPED_TRACE(typed);
        edit.SetTime("07:05");
        User().SetRoot(&edit);
        User().Click(kMinutes, edit.Field(1).PosFromChar(2));  // after "05"
        Type(typed);
        EXPECT_EQ(Fields(kStart), "07|05");
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(kNotATimeHelpId));
    }
}

// A time set at the console, each part typed there as a person would, then a key typed at the
// keyboard where the console left the caret: a refusal leaves the time as the console set it (the
// parts the console emptied before it typed them are not what the field goes back to).
TEST_F(TimeEditTest, AKeyRefusedAfterAConsoleSetLeavesTheTimeTheConsoleSet)
{
    const struct {
        bool twentyFour;
        std::vector<std::pair<int, const char*>> set;
        const char* typed;
        const char* shown;
    } cases[] = {
        {false, {{kHours, "07"}, {kMinutes, "05"}, {kAmPm, "AM"}}, "x5", "07|05|AM"},
        {false, {{kHours, "07"}}, "x", "07|00|AM"},
        {true, {{kHours, "07"}, {kMinutes, "05"}}, "x5", "07|05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.twentyFour ? "24-hour, " : "12-hour, ") + c.set.back().second + ", " + c.typed);
        Open(c.twentyFour);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        TimeField(kStart).SetTime("00:00");
        for (const auto& [id, text] : c.set) {
            ASSERT_EQ(page_view::SetText(id, text), "");
            Settle();
        }
        Type(c.typed);
        EXPECT_EQ(Fields(kStart), c.shown);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(kNotATimeHelpId));
        TearDown();
        SetUp();
    }
}

// A time refused however it was typed or left (a part above its range, hours of 0 beside AM/PM, a
// half-deleted AM) leaves the field as it was, with the words that say why; Next then stores that
// time, never a limit the user did not type.
TEST_F(TimeEditTest, ARefusedTimeLeavesTheFieldAsItWasAndNextStoresIt)
{
    const struct {
        bool twentyFour;
        const char* way;
        const char* typed;  // '\b' Backspace, '\t' Tab, '\x7f' Delete, '^' the paste of "99"
        UINT words;
    } cases[] = {
        {false, "Alt+E", "13:45", kTimeRangeHelpId},
        {false, "double click hours", "13:45", kTimeRangeHelpId},
        {false, "click right of hours", "13:45", kTimeRangeHelpId},
        {false, "Alt+E", "0:45", kTimeRangeHelpId},
        {false, "Alt+E", "00", kTimeRangeHelpId},
        {false, "click left of hours", "\x7f\t", kTimeRangeHelpId},  // "0" left of "10"
        {false, "click right of AM/PM", "\b\t", kNotATimeHelpId},     // "A" left of "AM"
        {false, "click right of AM/PM", "\b\b\t", 0},                 // emptied: left as it is
        {true, "Alt+E", "24:00", kTimeRangeHelpId},
        {true, "double click minutes", "75", kTimeRangeHelpId},
        {true, "double click minutes", "^\t", kTimeRangeHelpId},
        {true, "click right of minutes", "7:75", kTimeRangeHelpId},
        // one or two digits with no room in full minutes: no time from the hours
        {true, "click right of minutes", "5", kNotATimeHelpId},
        {true, "click right of minutes", "59", kNotATimeHelpId},
        {false, "click right of minutes", "5", kNotATimeHelpId},
        {true, "click left of minutes", "545", kTimeRangeHelpId},  // 54 hours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.twentyFour ? "24-hour, " : "12-hour, ") + c.way + ", " + c.typed);
        Open(c.twentyFour);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        CTimeEdit& edit = TimeField(kStart);
        edit.SetTime(c.twentyFour ? "07:05" : "10:05");
        const std::string before = Fields(kStart);
        User().SetRoot(Page());
        User().Focus(CCostControlTopic::kOneChannel);
        const std::string way = c.way;
        if (way == "Alt+E") {
            User().PressKey('E', window::ScriptedUser::kAlt);
        } else {
            User().SetRoot(&edit);
            const int part = way.find("hours") != std::string::npos ? 0 : way.find("minutes") != std::string::npos ? 1 : 2;
            CTimeFieldEdit& field = edit.Field(part);
            if (way.rfind("double", 0) == 0)
                User().DoubleClick(&field);
            else
                User().Click(&field, field.PosFromChar(way.find("left") != std::string::npos ? 0u : 2u));
        }
        Settle();
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '\b' || *k == '\t' || *k == '\x7f')
                User().PressKey(*k == '\b' ? VK_BACK : *k == '\t' ? VK_TAB : VK_DELETE);
            else if (*k == '^')
                User().Paste("99");
            else
                User().TypeText(std::string(1, *k));
            Settle();
        }
        if (c.words) {
            EXPECT_EQ(Fields(kStart), before);
            EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.words)) << HelpText();
        }
        Next();
        if (c.words) {
            EXPECT_EQ(Current(), "PageHarness\\End") << Fields(kStart) << "\n" << HelpText();
            CKVTSettings* kvt = nullptr;
            ASSERT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
            char start[101] = {};
            kvt->GetStartTime(start, sizeof start);
            EXPECT_STREQ(start, c.twentyFour ? "07:05" : "10:05");
        } else {
            EXPECT_EQ(Current(), kCostControl);
            EXPECT_NE(HelpText().find("not complete"), std::string::npos) << HelpText();
        }
        TearDown();
        SetUp();
    }
}

// After the refusal of an incomplete time, the emptied hours stay empty when the field takes the
// focus back: Next refuses again until the user types them.
TEST_F(TimeEditTest, EmptiedHoursStayEmptyAfterTheRefusalUntilTheUserTypesThem)
{
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "24-hour" : "12-hour");
        Open(form);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        CTimeEdit& edit = TimeField(kStart);
        edit.SetTime("01:30");
        User().SetRoot(&edit);
        User().DoubleClick(kHours);
        User().PressKey(VK_DELETE);
        const std::string emptied = form ? "|30" : "|30|AM";
        ASSERT_EQ(Fields(kStart), emptied);
        for (int round = 0; round < 2; ++round) {
            Next();
            EXPECT_EQ(Current(), kCostControl);
            EXPECT_EQ(Fields(kStart), emptied);
            const std::string help = HelpText();
            EXPECT_NE(help.find("not complete"), std::string::npos) << help;
        }
        EXPECT_EQ(::GetFocus(), edit.Field(0).m_hWnd);
        Type("7");
        Next();
        EXPECT_EQ(Current(), "PageHarness\\End");
        CKVTSettings* kvt = nullptr;
        ASSERT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
        char start[101] = {};
        kvt->GetStartTime(start, sizeof start);
        EXPECT_STREQ(start, "07:30");
        TearDown();
        SetUp();
    }
}

TEST_F(TimeEditTest, MinutesLeftByMouseAreNotCheckedAndTheTimeIsNotValid)
{
    Open(true);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    FocusPart(kStart, kMinutes);
    SelectAll(1);
    User().PressKey(VK_DELETE);
    Type("7");
    // A click elsewhere: no check on the way out, one digit gets its "0".
    ClickOnPage(CCostControlTopic::kOneChannel);
    EXPECT_EQ(Fields(kStart), "00|07");
    TimeField(kStart).Field(1).SetWindowText("75");
    EXPECT_FALSE(TimeField(kStart).IsValid());
}

TEST_F(TimeEditTest, KeysMoveBetweenThePartsAndTabLeavesTheFieldForTheNextControl)
{
    {
        SCOPED_TRACE("24-hour");
        Open(true);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        FocusPart(kStart, kMinutes);
        TimeField(kStart).Field(1).SetSel(0, 0);
        User().PressKey(VK_LEFT);  // at the start: back to the hours, caret after the text
        Settle();
        EXPECT_EQ(FocusId(), kHours);
        User().PressKey(VK_END);  // End jumps to the last part
        Settle();
        EXPECT_EQ(FocusId(), kMinutes);
        User().PressKey(VK_HOME);
        Settle();
        EXPECT_EQ(FocusId(), kHours);
        Type(":");  // the caret is at the start: nothing happens
        EXPECT_EQ(FocusId(), kHours);
        User().PressKey(VK_END);
        Settle();
        Type("\t");
        // The next control of the page's tab order: the end time, which gives its hours the focus.
        CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetParent(), &TimeField(kEnd));
        EXPECT_EQ(FocusId(), TimeField(kEnd).FieldId(0));
        TearDown();
        SetUp();
    }
    {
        SCOPED_TRACE("12-hour");
        Open(false);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        TimeField(kStart).SetTime("07:30");
        FocusPart(kStart, kMinutes);
        Type("\t");
        EXPECT_EQ(FocusId(), kAmPm);
        SelectAll(2);
        Type("pm");
        User().PressKey(VK_BACK);  // not at the start: stays
        Settle();
        EXPECT_EQ(FocusId(), kAmPm);
        TimeField(kStart).Field(2).SetWindowText("pm");
        TimeField(kStart).Field(2).SetSel(0, 0);
        User().PressKey(VK_LEFT);  // leaves back: "pm" is PM
        Settle();
        EXPECT_EQ(FocusId(), kMinutes);
        EXPECT_EQ(Fields(kStart), "07|30|PM");
        EXPECT_EQ(TimeField(kStart).GetTime().Str(), "19:30");
        // A wrong AM/PM becomes PM with a beep.
        FocusPart(kStart, kAmPm);
        TimeField(kStart).Field(2).SetWindowText("QQ");
        const size_t before = Beeps();
        TimeField(kStart).Field(2).SetSel(0, 0);
        User().PressKey(VK_LEFT);
        Settle();
        EXPECT_EQ(Fields(kStart), "07|30|PM");
        EXPECT_EQ(FocusId(), kAmPm);
        EXPECT_EQ(Beeps(), before + 1);
    }
}

TEST_F(TimeEditTest, TheArrowsStepThePartThatHasTheFocusAndWrap)
{
    Open(false);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    TimeField(kStart).SetTime("12:59");
    FocusPart(kStart, kMinutes);
    User().SetRoot(&TimeField(kStart));
    EXPECT_TRUE(User().Spin(TimeField(kStart).SpinId(), true));
    EXPECT_EQ(Fields(kStart), "12|00|PM");
    FocusPart(kStart, kAmPm);
    User().SetRoot(&TimeField(kStart));
    User().Spin(TimeField(kStart).SpinId(), false);
    EXPECT_EQ(Fields(kStart), "12|00|AM");
    EXPECT_EQ(TimeField(kStart).GetTime().Str(), "00:00");
}

TEST_F(TimeEditTest, ADisabledFieldIsReadOnlyAndGreyAndEnablingRestoresIt)
{
    Open(true);
    CTimeEdit& edit = TimeField(kStart);
    EXPECT_TRUE(edit.IsReadOnly());  // the window is off at first
    EXPECT_FALSE(edit.Field(0).IsWindowEnabled());
    ClickOnPage(CCostControlTopic::kRestrictTime);
    EXPECT_FALSE(edit.IsReadOnly());
    EXPECT_TRUE(edit.Field(0).IsWindowEnabled());
    EXPECT_TRUE(edit.Field(1).IsWindowEnabled());
    edit.EnableWindow(FALSE);
    EXPECT_TRUE(edit.IsReadOnly());
    EXPECT_FALSE(edit.Field(1).IsWindowEnabled());
    edit.EnableWindow(TRUE);
    EXPECT_FALSE(edit.IsReadOnly());
    EXPECT_TRUE(edit.Field(1).IsWindowEnabled());
}

// Both time fields of the page typed at the console as a person would: each part has an id of its
// own, and a part left with one digit still gives the full "HH:MM".
TEST_F(TimeEditTest, BothTimesAreSetByTypedConsoleCommandsAndStoredInFull)
{
    const struct {
        bool twentyFour;
        std::vector<std::string> lines;
        const char *start, *end;
    } cases[] = {
        {true, {"set 1100 07", "set 1101 30", "set 1104 18", "set 1105 5"}, "07:30", "18:05"},
        {true, {"set 1101 15", "set 1104 22", "set 1105 45", "set 1100 6"}, "06:15", "22:45"},
        {false, {"set 1100 7", "set 1101 30", "set 1102 am", "set 1104 6", "set 1106 pm", "set 1105 5"}, "07:30",
         "18:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twentyFour ? "24-hour" : "12-hour");
        Open(c.twentyFour);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            CConsoleCommands console(App(), out);
            std::vector<std::string> lines = {"check 3305", "show"};
            lines.insert(lines.end(), c.lines.begin(), c.lines.end());
            for (const std::string& line : lines) {
                EXPECT_TRUE(console.Handle(line)) << line;
                Settle();
            }
            EXPECT_TRUE(console.Handle("next"));
            Settle();
        }
        std::string output;
        std::rewind(out);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            output.append(buffer, n);
        std::fclose(out);
        // The view lists the parts of both fields, each under its own id.
        for (const char* part : {"1100 edit", "1101 edit", "1104 edit", "1105 edit"})
            EXPECT_NE(output.find(part), std::string::npos) << part << "\n" << output;
        EXPECT_EQ(Current(), "PageHarness\\End") << output;
        CKVTSettings* kvt = nullptr;
        ASSERT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
        char start[101] = {}, end[101] = {};
        kvt->GetStartTime(start, sizeof start);
        kvt->GetEndTime(end, sizeof end);
        EXPECT_STREQ(start, c.start);
        EXPECT_STREQ(end, c.end);
        TearDown();
        SetUp();
    }
}

}  // namespace
