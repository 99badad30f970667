/*
 * Drives the insert-layers window (Quillan5), which the Insert key opens from the layer table of
 * Quillan1, and checks what each option writes into the table. The options insert one default
 * layer, the block held in the table's memory, or graded sub-layers whose Nb runs from the layer
 * above to the selected one. The graded sub-layers follow Option3 or Option4, as the test names
 * call them parabolic and exponential. Each test builds a fresh fixture and queues any message-box
 * answer in ScriptedBoxes. It then fills the window's boxes, clicks its buttons and reads the
 * table cells, the layer count in Texte8 and the window's visibility.
 */
#include "box_script_guard.h"
#include "common/number_reading.h"
#include "quillan/layer_insertion.h"
#include "quillan/quillan5.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cmath>

using namespace quillan;
using namespace quillantest;
using platform::Answer;

namespace {

// Reads column c from row `from` to row `to`, both included.
std::vector<std::string> column(Quillan1& w, int c, int from, int to)
{
    std::vector<std::string> v;
    for (int r = from; r <= to; ++r) v.push_back(cell(w, r, c));
    return v;
}

// The layer table Lay 1 (Nb 4), Lay 2 (Nb 2) on Si, row s selected, the insert window open.
struct InsertFixture {
    explicit InsertFixture(int s = 2, const std::string& bytes = header("x", "250", "2") + rowLine(4, 50, 5) +
                                                                  rowLine(2, 60, 5) + kSi)
        : f(bytes)
    {
        // Replaces the window's run with a plain show, so opening returns at once and the test can
        // fill and click the window.
        f.window->runInsertWindow = [](Quillan5& window) { window.show(); };
        select(*f.window->MSFlexGrid1, s, 1, s, 1);
        // Key code 45 with no modifier opens the insert window for the selected row.
        emit f.window->MSFlexGrid1->KeyDown(45, 0);
    }
    Quillan5& q() { return *f.window->insertWindow(); }
    // Picks a graded option and fills the count, interface width and center; Check1 asks for
    // roughness in the sub-layers.
    void graded(QRadioButton* option, const char* n, const char* w, const char* c, bool roughness = false)
    {
        option->click();
        q().Text1->setText(n);
        q().Text2->setText(w);
        q().Text3->setText(c);
        q().Check1->setChecked(roughness);
    }
    WindowFixture f;
};

}  // namespace

TEST(GradedInterfaces, ParabolicExampleOfTenSubLayers)
{
    for (bool roughness : {false, true}) {
        testsupport::ScriptedBoxes boxes;
        InsertFixture x;
        Quillan1& w = *x.f.window;
        // Ten sub-layers across width 100 each get thickness 100/10, written "10.". Nb falls in
        // steps of (4 − 2)/10 = 0.2, from 3.9 to 2.1. Roughness becomes "2." only when Check1 is
        // ticked.
        x.graded(x.q().Option3, "10", "100", "50", roughness);
        x.q().Command1->click();
        EXPECT_TRUE(x.q().isHidden());
        EXPECT_EQ(column(w, 1, 2, 11), (std::vector<std::string>{"3.9", "3.7", "3.5", "3.3", "3.1", "2.9", "2.7",
                                                                  "2.5", "2.3", "2.1"}));
        EXPECT_EQ(column(w, 2, 2, 11), std::vector<std::string>(10, "0"));
        EXPECT_EQ(column(w, 3, 2, 11), std::vector<std::string>(10, "10."));
        EXPECT_EQ(column(w, 4, 2, 11), std::vector<std::string>(10, roughness ? "2." : "0"));
        // The fifth column of the new rows stays empty here; the exponential option writes 0
        // there.
        EXPECT_EQ(column(w, 5, 2, 11), std::vector<std::string>(10, ""));
        // New rows are labeled from row 2 on, the old second layer ends at row 12, and the count
        // becomes 2 + 10.
        EXPECT_EQ(column(w, 0, 1, 13), (std::vector<std::string>{"Lay 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8",
                                                                  " 9", " 10", " 11", " 12", "Subst"}));
        EXPECT_EQ(cell(w, 12, 1), " 2");  // the selected layer, moved down
        EXPECT_EQ(w.Texte8->text(), " 12");
    }
}

TEST(GradedInterfaces, ExponentialExample)
{
    testsupport::ScriptedBoxes boxes;
    InsertFixture x;
    Quillan1& w = *x.f.window;
    x.graded(x.q().Option4, "10", "100", "50");
    x.q().Command1->click();
    // Sub-layer i gets 2 + 2·exp(−(i − 0.5)/5). For i = 1 that is 3.8097, shown as 3.81; for i =
    // 10 it is 2.2991, shown as 2.299.
    EXPECT_EQ(cell(w, 2, 1), "3.81");
    EXPECT_EQ(cell(w, 11, 1), "2.299");
    EXPECT_EQ(column(w, 5, 2, 11), std::vector<std::string>(10, "0"));
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NEAR(common::numericValue(cell(w, i + 1, 1)), 2 + 2 * std::exp(-(i - 0.5) / 5), 0.0005);
    }
}

TEST(GradedInterfaces, BoundsInTheirOrder)
{
    struct Case {
        bool exponential;
        const char* n;
        const char* width;
        const char* c;
        std::string message;  // empty: accepted
    };
    // In case 5 the count 9, width 0 and center 95 all fail, yet only the center message shows, so
    // the center is checked first. Case 6 shows the width is checked before the count. The count
    // must be whole and within 10..100, and the parabolic center within 10..90 inclusive.
    const std::vector<Case> cases = {
        {false, "10", "100", "10", ""},
        {false, "10", "100", "90", ""},
        {false, "10", "100", "9.5", "Increase center (min:10%)"},
        {false, "10", "100", "90.5", "Decrease center (max:90%)"},
        {false, "9", "0", "95", "Decrease center (max:90%)"},
        {false, "9", "0.5", "50", "Increase interface width (min:1)"},
        {false, "9", "100", "50", "Increase the number of layers (min:10)"},
        {false, "100", "100", "50", ""},
        {false, "101", "100", "50", "Decrease the number of layers (max:100)"},
        {false, "10.5", "100", "50", "The number of layers must be a whole number"},
        // A box that does not hold one number is named before any bound is looked at.
        {false, "abc", "100", "50", "The box \"How many layers :\" must hold one number, not \"abc\"."},
        {false, "", "100", "50", "The box \"How many layers :\" must hold one number, not \"\"."},
        {true, "10", "1OO", "50", "The box \"Interface width (A) :\" must hold one number, not \"1OO\"."},
        {false, "10", "100", "5 0",
         "The box \"Center at (10<c<90) (or distance to exp) :\" must hold one number, not \"5 0\"."},
        {true, "95", "100", "1,5",
         "The box \"Center at (10<c<90) (or distance to exp) :\" must hold one number, not \"1,5\"."},
        {true, "10", "100", "0.1", ""},
        {true, "10", "100", "500", ""},
        {true, "10", "100", "0.05", "Exp coef must be >0"},
        {true, "101", "100", "1", "Decrease the number of layers (max:100)"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        // An OK answer is queued only where one error box is expected.
        if (!c.message.empty()) boxes.answer(Answer::OK);
        InsertFixture x;
        Quillan1& w = *x.f.window;
        x.graded(c.exponential ? x.q().Option4 : x.q().Option3, c.n, c.width, c.c);
        x.q().Command1->click();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.shown.empty()) << c.n << " " << c.c;
            // An accepted set adds n rows to the four of heading, two layers and substrate, and
            // hides the window.
            EXPECT_EQ(w.MSFlexGrid1->rows(), 4 + static_cast<int>(common::numericValue(c.n)));
            EXPECT_TRUE(x.q().isHidden());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.message;
            EXPECT_EQ(boxes.shown[0].text, c.message);
            EXPECT_EQ(boxes.shown[0].title, "ERROR");
            EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::OK);
            EXPECT_EQ(boxes.shown[0].icon, platform::Icon::None);
            // A refusal leaves the table and count as loaded and keeps the window open.
            EXPECT_EQ(w.MSFlexGrid1->rows(), 4);
            EXPECT_EQ(w.Texte8->text(), "2");
            EXPECT_FALSE(x.q().isHidden());
        }
    }
}

TEST(GradedInterfaces, TopOfTheStackAndEqualNb)
{
    {
        testsupport::ScriptedBoxes boxes;
        InsertFixture x(1);  // the heading above reads 0
        Quillan1& w = *x.f.window;
        x.graded(x.q().Option3, "10", "100", "50");
        x.q().Command1->click();
        // With 0 above and Nb 4 selected, steps of 0.4 give 0.2 up to 3.8, written without a
        // leading zero. The first row's "Lay 1" label becomes " 1".
        EXPECT_EQ(cell(w, 1, 1), ".2");
        EXPECT_EQ(cell(w, 10, 1), "3.8");
        EXPECT_EQ(cell(w, 11, 1), " 4");
        EXPECT_EQ(cell(w, 1, 0), " 1");
        EXPECT_EQ(cell(w, 11, 0), " 11");
    }
    {
        testsupport::ScriptedBoxes boxes;
        InsertFixture x(2, header("x", "250", "2") + rowLine(2, 50, 5) + rowLine(2, 60, 5) + kSi);
        Quillan1& w = *x.f.window;
        x.graded(x.q().Option4, "10", "100", "20");
        x.q().Command1->click();
        EXPECT_EQ(column(w, 1, 2, 11), std::vector<std::string>(10, "2."));
    }
}

TEST(GradedInterfaces, OneLayerMemoryAndCancel)
{
    testsupport::ScriptedBoxes boxes;
    InsertFixture x(2);
    Quillan1& w = *x.f.window;
    // A new window starts on Option1 with Option2 disabled. Option4 enables Frame1, which holds
    // the graded boxes, and Option1 disables it again.
    EXPECT_TRUE(x.q().Option1->isChecked());
    EXPECT_FALSE(x.q().Option2->isEnabled());
    EXPECT_FALSE(x.q().Frame1->isEnabled());
    x.q().Option4->click();
    EXPECT_TRUE(x.q().Frame1->isEnabled());
    x.q().Option1->click();
    EXPECT_FALSE(x.q().Frame1->isEnabled());

    // One default layer (1, 0, 100, 10, 0) goes in at the selected row, pushing the old second
    // layer to row 3.
    x.q().Command1->click();
    EXPECT_EQ(column(w, 0, 1, 4), (std::vector<std::string>{"Lay 1", " 2", " 3", "Subst"}));
    EXPECT_EQ(column(w, 1, 2, 2), std::vector<std::string>{"1"});
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(cell(w, 2, c), (std::array<const char*, 5>{"1", "0", "100", "10", "0"}[c - 1]));
    EXPECT_EQ(w.Texte8->text(), " 3");

    // A memory block narrower than the table: the other cells of the new rows stay empty.
    select(*w.MSFlexGrid1, 1, 1, 2, 2);
    w.tableEditor().putInMemory();
    // Row 4 is now the substrate, so the block is inserted above it.
    select(*w.MSFlexGrid1, 4, 1, 4, 1);
    emit w.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_TRUE(x.q().Option2->isEnabled());
    // Option2 writes the remembered Nb and second-column texts of rows 1 and 2 into new rows 4 and
    // 5, exactly as copied.
    x.q().Option2->click();
    x.q().Command1->click();
    EXPECT_EQ(column(w, 0, 1, 6), (std::vector<std::string>{"Lay 1", " 2", " 3", " 4", " 5", "Subst"}));
    EXPECT_EQ(column(w, 1, 4, 5), (std::vector<std::string>{" 4", "1"}));
    EXPECT_EQ(column(w, 2, 4, 5), (std::vector<std::string>{" 0", "0"}));
    EXPECT_EQ(column(w, 3, 4, 5), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(cell(w, 3, 1), " 2");
    EXPECT_EQ(w.Texte8->text(), " 5");

    // Cancel changes nothing and keeps the window's states for the next time.
    select(*w.MSFlexGrid1, 2, 1, 2, 1);
    emit w.MSFlexGrid1->KeyDown(45, 0);
    x.graded(x.q().Option3, "20", "100", "30");
    // Command2 hides the window and inserts nothing. The next Insert reuses the same window, with
    // Option3 and "20" still set.
    x.q().Command2->click();
    EXPECT_TRUE(x.q().isHidden());
    EXPECT_EQ(w.MSFlexGrid1->rows(), 7);
    emit w.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_TRUE(x.q().Option3->isChecked());
    EXPECT_EQ(x.q().Text1->text(), "20");

    // The close box discards them: the next opening starts from the design states.
    x.q().close();
    // Closing destroys the window, so the next Insert builds a new one.
    EXPECT_EQ(w.insertWindow(), nullptr);
    emit w.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_TRUE(x.q().Option1->isChecked());
    EXPECT_FALSE(x.q().Option2->isEnabled());
    EXPECT_EQ(x.q().Text1->text(), "10");
}

TEST(GradedInterfaces, TheTableKeepsAtMostFiveHundredLayers)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    // With 495 layers, ten more would pass 500: one box names the limit and nothing is inserted,
    // but a single layer still fits.
    InsertFixture x(2, layersFile(495));
    Quillan1& w = *x.f.window;
    x.graded(x.q().Option3, "10", "100", "50");
    x.q().Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("500"), std::string::npos);
    EXPECT_EQ(w.MSFlexGrid1->rows(), 497);
    // The count keeps the file's text "495" until an insertion rewrites it as " 496".
    EXPECT_EQ(w.Texte8->text(), "495");
    x.q().Option1->click();
    x.q().Command1->click();
    EXPECT_EQ(w.MSFlexGrid1->rows(), 498);
    EXPECT_EQ(w.Texte8->text(), " 496");
}
