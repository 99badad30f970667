#include "yestral/calculator.h"
#include "yestral/calculator_plot.h"

#include "calculator_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>

using namespace yestral;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;
using yestraltest::binary1D;
using yestraltest::curveText;
using yestraltest::rawFile;

namespace {

// A calculator whose boxes are answered from a list and recorded.
struct Rig {
    std::vector<std::string> messages;
    std::deque<std::string> answers;
    std::vector<std::string> prompts;
    int plots = 0;
    Calculator calc;
    Rig()
    {
        CalculatorHost host;
        host.message = [this](const std::string& t) { messages.push_back(t); };
        host.input = [this](const std::string& prompt, const std::string&, const std::string&) {
            prompts.push_back(prompt);
            if (answers.empty()) return std::string();
            std::string a = answers.front();
            answers.pop_front();
            return a;
        };
        host.plot = [this] { ++plots; };
        calc.setHost(std::move(host));
    }
    // Keys as typed: digits, ".", "C", "E" (CE), operator captions; "F<name>" takes a file.
    void press(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys) {
            if (k.size() == 1 && k[0] >= '0' && k[0] <= '9')
                calc.digit(k[0] - '0');
            else if (k == ".")
                calc.decimal();
            else if (k == "C")
                calc.cancel();
            else if (k == "CE")
                calc.cancelEntry();
            else if (k[0] == 'F')
                calc.takeFile(k.substr(1));
            else
                calc.operatorKey(k);
        }
    }
    const CalculatorState& s() const { return calc.state(); }
    std::vector<float> accY() const { return {s().AccY.begin() + 1, s().AccY.begin() + 1 + s().AccCount}; }
    std::vector<float> accDY() const { return {s().AccDY.begin() + 1, s().AccDY.begin() + 1 + s().AccCount}; }
    std::vector<float> accX() const { return {s().AccX.begin() + 1, s().AccX.begin() + 1 + s().AccCount}; }
};

}  // namespace

TEST(Keypad, ReadoutOfNumberSequences)
{
    struct Case {
        std::vector<std::string> keys;
        const char* readout;
    };
    const Case cases[] = {
        {{"2", "+", "3", "="}, " 5"},
        {{"2", "+", "-", "3", "="}, "-1"},
        {{"5", "+", "3", "CE", "4", "="}, " 9"},
        {{".", ".", "5", "X", "4", "="}, " 2"},
        {{"2", "^", "3", "="}, " 8"},
        {{"1", "/", "3", "="}, " .3333333"},
        {{"1", "2", ".", "5", ".", "0"}, "12.50"},
        {{"."}, "0."},
        {{"4", "+", "1", "=", "CE", "+", "6", "="}, " 6"},  // CE after a result: 0 is the first operand
        {{"2", "+", "3", "=", "X", "4", "="}, " 20"},        // a result stays the first operand
        {{"+", "3", "X", "2", "="}, " 6"},                   // an operator before any operand
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.press(c.keys);
        EXPECT_EQ(rig.s().Readout, c.readout);
        EXPECT_EQ(rig.plots, 0) << "a number result is not drawn";
        EXPECT_FALSE(rig.s().FileMode);
    }
}

// A division whose operand is 0 at every point has no result: it is refused, naming the operand,
// and the calculator stays as it was. Where only some points of a curve are 0 the zero rule
// gives them 0, and the message says how many and where.
TEST(Keypad, DivisionByZero)
{
    {
        Rig rig;
        rig.press({"7", "/", "0", "="});
        EXPECT_EQ(rig.messages,
                  std::vector<std::string>{"Division par 0 : le nombre \xab 0 \xbb est nul ; rien n'est calcul\xe9."});
        EXPECT_EQ(rig.s().Readout, "0");
        EXPECT_EQ(rig.accY(), (std::vector<float>{7, 7}));
        EXPECT_EQ(rig.s().PendingOperator, "/");
        rig.press({"CE", "2", "="});
        EXPECT_EQ(rig.s().Readout, " 3.5");
    }
    TempFolder folder;
    const std::string a = folder.file("a.05"), zeros = folder.file("z.05"), some = folder.file("s.05");
    writeFile(a, curveText("TV1234.05 a", {1, 2, 3}, {2, 4, 6}, {0.1f, 0.2f, 0.3f}));
    writeFile(zeros, curveText("TV1234.06 z", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}));
    writeFile(some, curveText("TV1234.07 s", {1, 2, 3}, {2, 0, 0}, {0, 0, 0}));
    {
        Rig rig;
        rig.press({"F" + a, "/", "0", "="});
        EXPECT_EQ(rig.messages, std::vector<std::string>{"Division par 0 : le nombre \xab 0 \xbb est nul en chaque point "
                                                         "de la courbe ; rien n'est calcul\xe9."});
        EXPECT_EQ(rig.accY(), (std::vector<float>{2, 4, 6}));
    }
    {
        Rig rig;
        rig.press({"F" + a, "/", "F" + zeros, "="});
        EXPECT_EQ(rig.messages, std::vector<std::string>{"Division par 0 : <" + zeros +
                                                         "> vaut 0 en chacun des 3 points du calcul ; rien n'est "
                                                         "calcul\xe9."});
        EXPECT_EQ(rig.accY(), (std::vector<float>{2, 4, 6}));
        EXPECT_EQ(rig.s().Readout, zeros);
    }
    {
        Rig rig;
        rig.press({"F" + a, "/", "F" + some, "="});
        EXPECT_EQ(rig.messages, std::vector<std::string>{"Division par 0 en 2 points sur 3 (le premier \xe0 x = 2) : "
                                                         "valeur et erreur y sont mises \xe0 0."});
        EXPECT_EQ(rig.accY(), (std::vector<float>{1, 0, 0}));
        EXPECT_EQ(rig.accDY(), (std::vector<float>{0.05f, 0, 0}));
    }
}

TEST(Keypad, CancelResetsTheEntryState)
{
    Rig rig;
    rig.press({"2", "+", "3", "C"});
    EXPECT_EQ(rig.s().Readout, "0.");
    EXPECT_EQ(rig.s().LastEntry, "NONE");
    EXPECT_EQ(rig.s().OperandsEntered, 0);
    EXPECT_EQ(rig.s().PendingOperator, " ");
}

TEST(PointRules, ValuesAndErrors)
{
    struct Case {
        const char* key;
        float a, da, o, dop, value, error;
    };
    const Case cases[] = {
        {"+", 2, 0.1f, 3, 0.3f, 5, 0.4f},
        {"-", 2, 0.1f, 3, 0.3f, -1, 0.4f},
        {"X", 2, 0.1f, 3, 0.3f, 6, 0.9f},
        {"X", 0, 0.1f, 3, 0.3f, 0, 0},
        {"X", 2, 0.1f, 0, 0.3f, 0, 0},
        {"X", -2, 0.1f, 3, 0.3f, -6, 0.9f},   // error never negative
        {"X", -2, 0.1f, -3, 0.3f, 6, 0.9f},
        {"/", 6, 0.6f, 3, 0.3f, 2, 0.4f},
        {"/", -6, 0.6f, 3, 0.3f, -2, 0.4f},
        {"/", 6, 0.6f, 0, 0.3f, 0, 0},
        {"/", 0, 0.6f, 3, 0.3f, 0, 0},
        {"^", 2, 0.1f, 3, 5, 8, 1.2f},        // the operand's error plays no part
        {"^", 0, 0.1f, 3, 0, 0, 0},
        {"^", 4, 0.1f, -1, 0, 0.25f, 0.00625f},
        {"^", -2, 0.1f, 3, 0, -8, 1.2f},
        {"=", 2, 0.1f, 3, 0.3f, 3, 0.3f},
        {"?", 2, 0.1f, 3, 0.3f, 2, 0.1f},
    };
    for (const Case& c : cases) {
        float v = -99, e = -99;
        ASSERT_TRUE(applyPointRule(c.key, c.a, c.da, c.o, c.dop, v, e)) << c.key << c.a;
        EXPECT_FLOAT_EQ(v, c.value) << c.key << " " << c.a << " " << c.o;
        EXPECT_FLOAT_EQ(e, c.error) << c.key << " " << c.a << " " << c.o;
    }
    struct Refused {
        const char* key;
        float a, o;
    };
    const Refused refused[] = {{"^", -2, 0.5f}, {"^", 0, -1}, {"^", 10, 100}, {"X", 3e38f, 10}, {"+", 3e38f, 3e38f}};
    for (const Refused& r : refused) {
        float v = 7, e = 7;
        EXPECT_FALSE(applyPointRule(r.key, r.a, 0.1f, r.o, 0, v, e)) << r.key << r.a << " " << r.o;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(e, 7);
    }
}

TEST(PointRules, ARefusedPowerChangesNothing)
{
    TempFolder folder;
    writeFile(folder.file("a.00"), curveText("TV0001.00 a", {1, 2, 3}, {4, -2, 9}, {0.1f, 0.1f, 0.1f}));
    Rig rig;
    rig.press({"F" + folder.file("a.00"), "^", ".", "5"});
    const auto y = rig.accY();
    const CalculatorState before = rig.s();
    rig.press({"="});
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_NE(rig.messages[0].find("point 2"), std::string::npos) << rig.messages[0];
    EXPECT_EQ(rig.accY(), y);
    EXPECT_EQ(rig.s().Readout, before.Readout);
    EXPECT_EQ(rig.s().LastEntry, "NUMS");
    EXPECT_EQ(rig.s().OperandsEntered, before.OperandsEntered);
    EXPECT_EQ(rig.s().PendingOperator, "^");
    rig.press({"CE", "2", "="});  // the entry mended, the operation goes through
    EXPECT_EQ(rig.accY(), (std::vector<float>{16, 4, 81}));
}

TEST(Operands, FileTimesFileWithErrors)
{
    TempFolder folder;
    writeFile(folder.file("a.05"), curveText("TV1234.05 sample A", {1, 2}, {2, 2}, {0.1f, 0.1f}));
    writeFile(folder.file("b.00"), curveText("TV1234.09 other", {1, 2}, {3, 3}, {0.3f, 0.3f}));
    Rig rig;
    rig.press({"F" + folder.file("a.05"), "X"});
    EXPECT_TRUE(rig.s().FileMode);
    EXPECT_EQ(rig.plots, 1);
    EXPECT_EQ(rig.s().OutputName, folder.file("a.06"));
    const std::string out = folder.file("a.06");
    EXPECT_EQ(rig.s().titre, "a.06 sample A");
    rig.press({"F" + folder.file("b.00"), "="});
    EXPECT_EQ(rig.s().Readout, rig.s().OutputName);
    EXPECT_EQ(rig.plots, 2);
    EXPECT_EQ(rig.accY(), (std::vector<float>{6, 6}));
    EXPECT_FLOAT_EQ(rig.accDY()[0], 0.9f);
}

TEST(Operands, InterpolatedOntoTheAccumulatorAbscissae)
{
    TempFolder folder;
    writeFile(folder.file("acc.00"), curveText("t", {0.5f, 1.5f, 2.5f}, {0, 0, 0}, {0, 0, 0}));
    writeFile(folder.file("op.00"), curveText("t", {1, 2}, {10, 20}, {1, 2}));
    Rig rig;
    rig.press({"F" + folder.file("acc.00"), "+", "F" + folder.file("op.00"), "="});
    EXPECT_EQ(rig.accY(), (std::vector<float>{5, 15, 25}));
    EXPECT_EQ(rig.accDY(), (std::vector<float>{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(rig.accX(), (std::vector<float>{0.5f, 1.5f, 2.5f}));
}

TEST(Operands, ANumberThenAFirstFile)
{
    TempFolder folder;
    writeFile(folder.file("f.00"), curveText("t", {1, 2, 3}, {1, 2, 3}, {0.5f, 0.5f, 0.5f}));
    Rig rig;
    rig.press({"1", "0", "-", "F" + folder.file("f.00"), "="});
    EXPECT_TRUE(rig.s().FileMode);
    EXPECT_EQ(rig.accX(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(rig.accY(), (std::vector<float>{9, 8, 7}));
    EXPECT_EQ(rig.accDY(), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(rig.s().Readout, folder.file("f.01"));
    // A number on a file result is spread over every point.
    rig.press({"2", "X", "F" + folder.file("f.00"), "="});
    EXPECT_EQ(rig.accY(), (std::vector<float>{2, 4, 6}));
}

TEST(Reading, FormatsAndLimits)
{
    TempFolder folder;
    std::vector<float> x(1000), y(1000, 1), dy(1000, 0);
    for (int i = 0; i < 1000; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    writeFile(folder.file("big.00"), curveText("t", x, y, dy));
    OperandFile f = readOperandFile(folder.file("big.00"));
    ASSERT_EQ(f.status, OperandRead::Ok) << f.message;
    EXPECT_EQ(f.curve.size(), 1000u);
    x.push_back(1001), y.push_back(1), dy.push_back(0);
    writeFile(folder.file("over.00"), curveText("t", x, y, dy));
    f = readOperandFile(folder.file("over.00"));
    EXPECT_EQ(f.status, OperandRead::Failed);
    EXPECT_EQ(f.message, folder.file("over.00") + ": nombre de lignes > 1000");

    writeFile(folder.file("down.00"), curveText("t", {3, 2, 1}, {30, 20, 10}, {3, 2, 1}));
    f = readOperandFile(folder.file("down.00"));
    EXPECT_EQ(f.curve.x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(f.curve.y, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(f.curve.dy, (std::vector<float>{1, 2, 3}));

    writeFile(folder.file("s.1D"), binary1D({0.1, 0, 0.3, 0, 0, 4, 9, 16}));
    f = readOperandFile(folder.file("s.1D"));
    ASSERT_EQ(f.status, OperandRead::Ok) << f.message;
    EXPECT_EQ(f.curve.x, (std::vector<float>{0.1f, 0, 0.3f}));
    EXPECT_EQ(f.curve.dy, (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(f.curve.title, folder.file("s.1D"));

    for (const char* nb : {"  4", "128"}) {
        writeFile(folder.file("tv1234.dat"), rawFile(nb, 1));  // two records: no record 3 needed
        f = readOperandFile(folder.file("tv1234.dat"));
        ASSERT_EQ(f.status, OperandRead::Ok) << f.message;
        EXPECT_EQ(f.curve.size(), nb[2] == '4' ? 4u : 128u);
        EXPECT_EQ(f.curve.x[3], 4);
        EXPECT_EQ(f.curve.y[3], 4);
        EXPECT_EQ(f.curve.dy[3], 2);
        EXPECT_EQ(f.curve.title.size(), 256u);
        EXPECT_EQ(f.curve.title.substr(0, 16), "TV1234 raw title");
    }

    f = readOperandFile(folder.file("none.00"));
    EXPECT_EQ(f.status, OperandRead::Failed);
    EXPECT_EQ(f.message, folder.file("none.00") + "File not found (file not found)");
    writeFile(folder.file("zero.dat"), rawFile("  0", 2));
    f = readOperandFile(folder.file("zero.dat"));
    EXPECT_EQ(f.status, OperandRead::Failed);
    EXPECT_EQ(f.message, folder.file("zero.dat") + ":Erreur de lecture: ");
}

TEST(Reading, NewRefusalsKeepTheCalculatorAsItWas)
{
    TempFolder folder;
    const std::string good = folder.file("good.00");
    writeFile(good, curveText("TV0001.00 good", {1, 2}, {5, 6}, {0, 0}));
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // after the file name
    };
    std::vector<float> many(1001, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"short.00", "t\r\n1 2 3\r\n4 5\r\n", ":Erreur de lecture: moins de trois nombres ligne 3"},
        // a value beyond single precision, once read as an infinity
        {"operand-curve-1e81.05", "TV0001 curve\r\n 1.0 .3000E+81 .1\r\n 2.0 .5 .1\r\n",
         ":Erreur de lecture: Overflow ligne 2"},
        {"dy1e40.05", "TV0001 curve\r\n 1.0 .5 .1\r\n 2.0 .5 -.1000E+41\r\n", ":Erreur de lecture: Overflow ligne 3"},
        {"one.00", curveText("t", {1}, {1}, {0}), ": moins de 2 points"},
        {"big.dat", rawFile("300", 2), ":Erreur de lecture: Nb data =300"},
        {"cut.dat", rawFile("200", 1), ":Erreur de lecture: Input past end of file"},
        {"neg.1D", binary1D({1, 2, 0, 0, 4, -1}), ":Erreur de lecture: y < 0 au point 2"},
        {"nan.1D", binary1D({1, 2, 0, 0, 4, nan}), ":Erreur de lecture: y invalide au point 2"},
        {"inf.1D", binary1D({1, 2, 0, 0, inf, 4}), ":Erreur de lecture: y invalide au point 1"},
        {"minusinf.1D", binary1D({1, 2, 0, 0, 4, -inf}), ":Erreur de lecture: y invalide au point 2"},
        {"huge.1D", binary1D({1, 2, 0, 0, 4, 1e300}), ":Erreur de lecture: y invalide au point 2"},
        {"nanx.1D", binary1D({1, nan, 0, 0, 4, 4}), ":Erreur de lecture: x invalide au point 2"},
        {"infx.1D", binary1D({inf, 2, 0, 0, 4, 4}), ":Erreur de lecture: x invalide au point 1"},
        {"nozero.1D", binary1D({1, 2, 3}), ":Erreur de lecture: Input past end of file"},
        {"shorty.1D", binary1D({1, 2, 0, 0, 4}), ":Erreur de lecture: Input past end of file"},
        {"long.1D", [&] {
             std::vector<double> v(1001, 1.0);
             v.push_back(0), v.push_back(0);
             return binary1D(v);
         }(), ": nombre de lignes > 1000"},
    };
    for (bool firstFile : {true, false}) {
        for (const Case& c : cases) {
            const std::string path = folder.file(c.name);
            writeFile(path, c.bytes);
            Rig rig;
            if (!firstFile) rig.press({"F" + good, "+"});
            const CalculatorState before = rig.s();
            rig.press({"F" + path, "="});
            ASSERT_EQ(rig.messages.size(), 1u) << c.name;
            EXPECT_EQ(rig.messages[0], path + c.message);
            EXPECT_EQ(rig.s().FileMode, before.FileMode) << c.name;
            EXPECT_EQ(rig.s().AccCount, before.AccCount) << c.name;
            EXPECT_EQ(rig.s().AccY, before.AccY) << c.name;
            EXPECT_EQ(rig.s().OperandsEntered, before.OperandsEntered) << c.name;
            EXPECT_EQ(rig.s().PendingOperator, before.PendingOperator) << c.name;
            EXPECT_EQ(rig.s().Readout, path) << c.name;
            EXPECT_EQ(rig.s().LastEntry, "FILE") << c.name;
        }
    }
}

TEST(Reading, AFailedReadResetsAsCancel)
{
    TempFolder folder;
    writeFile(folder.file("good.00"), curveText("TV0001.00 good", {1, 2}, {5, 6}, {0, 0}));
    writeFile(folder.file("bad.00"), "t\r\n1 x 3\r\n");
    Rig rig;
    rig.press({"F" + folder.file("good.00"), "+", "F" + folder.file("bad.00"), "="});
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], folder.file("bad.00") + ":Erreur de lecture: Type mismatch ligne 2");
    EXPECT_FALSE(rig.s().FileMode);
    EXPECT_EQ(rig.s().Readout, "0.");
    EXPECT_EQ(rig.s().LastEntry, "NONE");
    EXPECT_EQ(rig.s().OperandsEntered, 0);
    EXPECT_EQ(rig.s().OutputName, folder.file("good.01")) << "kept across the reset";
    EXPECT_EQ(rig.accY(), (std::vector<float>{5, 6})) << "the arrays keep their contents";
}

TEST(Reading, ReadMessagesOfCurveFiles)
{
    // A read error names the line at fault; a file without its title line has no line to name.
    TempFolder folder;
    struct Case {
        const char* name;
        const char* bytes;
        const char* message;  // after the file name
    };
    const Case cases[] = {
        {"bad.00", "t\r\n1 2 3\r\n1 x 3\r\n", ":Erreur de lecture: Type mismatch ligne 3"},
        {"empty.00", "", ":Erreur de lecture: Input past end of file"},
    };
    for (const Case& c : cases) {
        writeFile(folder.file(c.name), c.bytes);
        const OperandFile f = readOperandFile(folder.file(c.name));
        EXPECT_EQ(f.status, OperandRead::Failed) << c.name;
        EXPECT_EQ(f.message, folder.file(c.name) + c.message);
    }
}

// The output's title: its file name in place of the file title's run tag. A name longer than a
// run tag was once cut to its last 9 characters ("tivity.01 example..."), and a short one took
// part of its folder with it.
TEST(OutputTitle, TheOutputFileNameReplacesTheRunTag)
{
    struct Case {
        const char* outputName;
        const char* fileTitle;
        const char* title;
    };
    const Case cases[] = {
        {"c:\\data\\reflectivity.01", "TV0001.01 example: 500 A nickel on silicon",
         "reflectivity.01 example: 500 A nickel on silicon"},
        {"c:\\data\\tv1234.06", "TV1234.05 sample A", "tv1234.06 sample A"},
        {"/home/u/data/tv0001.06", "TV0001.05 sample", "tv0001.06 sample"},
        {"/home/u/data/a.01", "TV0001.00 x", "a.01 x"},
        {"tv1234.01", "TV1234.00", "tv1234.01"},
        {"tv1234.01", "short", "tv1234.01"},
        {"tv1234.01", "", "tv1234.01"},
    };
    for (const Case& c : cases) EXPECT_EQ(outputTitle(c.outputName, c.fileTitle), c.title) << c.outputName;

    // As the calculator proposes it when the first file of its walk-through (docs/walkthroughs.md)
    // is loaded.
    TempFolder folder;
    const std::string name = folder.file("reflectivity.txt");
    writeFile(name, curveText("TV0001.01 example: 500 A nickel on silicon, R versus k (A-1)", {1, 2}, {1, 2}, {0, 0}));
    Rig rig;
    rig.press({"F" + name, "/"});
    EXPECT_EQ(rig.s().OutputName, folder.file("reflectivity.01"));
    EXPECT_EQ(rig.s().titre, "reflectivity.01 example: 500 A nickel on silicon, R versus k (A-1)");
}

// An ORSO operand's title has no run tag: the output keeps it whole, as a curve file's keeps its
// own after the tag; its proposed name is a curve file's.
TEST(OutputTitle, OrsoOperandKeepsItsWholeTitle)
{
    TempFolder folder;
    const std::string name = folder.file("reflectivity.ort");
    writeFile(name, "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                    "# data_source: {experiment: {title: \"example: 500 A nickel\"}, sample: {name: Ni}}\n"
                    "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {name: sR}]\n"
                    "0.02 0.5 0.05\n0.04 0.4 0.04\n# data_set: 1\n0.02 0.5 0.05\n0.04 0.4 0.04\n");
    for (const char* suffix : {"", ";1"}) {
        Rig rig;
        rig.press({"F" + name + suffix, "/"});
        EXPECT_EQ(rig.s().OutputName, folder.file("reflectivity.01")) << suffix;
        EXPECT_EQ(rig.s().titre, "reflectivity.01 example: 500 A nickel | Ni") << suffix;
    }
}

TEST(NextFileName, Table)
{
    struct Case {
        const char* name;
        const char* next;
    };
    const Case cases[] = {
        {"tv1234.dat", "tv1234.00"},        {"  c:\\data\\TV1234.DAT ", "c:\\data\\TV1234.00"},
        {"tv1234.05", "tv1234.06"},         {"tv1234.09", "tv1234.10"},
        {"tv1234.99", "tv1234.100"},        {"c:\\my.data\\tv1234.05", "c:\\my.data\\tv1234.06"},
        {"c:\\my.data\\tv1234", "c:\\my.data\\tv1234.01"}, {"/home/a.b/run", "/home/a.b/run.01"},
        {"file", "file.01"},                {"tv.1.2", "tv.1.03"},
        {"tv1234.ab", "tv1234.01"},
    };
    for (const Case& c : cases) EXPECT_EQ(nextFileName(c.name), c.next) << c.name;
}

TEST(Save, FileTimesFileByteForByte)
{
    TempFolder folder;
    writeFile(folder.file("a.05"), curveText("TV1234.05 sample A", {0.01f, 0.02f}, {2, 4}, {0.1f, 0.2f}));
    writeFile(folder.file("b.00"), curveText("TV1234.09 other", {0.01f, 0.02f}, {3, 0.5f}, {0.3f, 0.05f}));
    Rig rig;
    rig.press({"F" + folder.file("a.05"), "X", "F" + folder.file("b.00"), "="});
    const std::string out = folder.file("out.06");
    rig.answers = {out};
    ASSERT_TRUE(rig.calc.save());
    EXPECT_EQ(rig.prompts, (std::vector<std::string>{"Sinon donner un autre nom de fichier :"}));
    EXPECT_EQ(rig.s().OutputName, out);
    const std::string title = rig.s().titre;
    EXPECT_EQ(title, "a.06 sample A");
    EXPECT_EQ(readFile(out), title + "\r\n" + " .1000E-01  .6000E+01  .9000E+00\r\n"
                                              + " .2000E-01  .2000E+01  .3000E+00\r\n");
}

TEST(Save, ANumberOnTheAbscissaeAsked)
{
    TempFolder folder;
    Rig rig;
    rig.press({"7", "="});
    const std::string out = folder.file("seven.00");
    rig.answers = {out, "1", "0.5", "3"};
    ASSERT_TRUE(rig.calc.save());
    EXPECT_EQ(readFile(out), "\r\n"
                             " .1000E+01  .7000E+01  .0000E+00\r\n"
                             " .1500E+01  .7000E+01  .0000E+00\r\n"
                             " .2000E+01  .7000E+01  .0000E+00\r\n");
    EXPECT_EQ(rig.s().AccCount, 3);
    EXPECT_FALSE(rig.s().FileMode);
    EXPECT_EQ(rig.prompts.size(), 4u);
}

TEST(Save, CancelAndRefusedCountsWriteNothing)
{
    TempFolder folder;
    const std::string out = folder.file("x.00");
    struct Case {
        std::deque<std::string> answers;
        std::size_t messages;
    };
    const Case cases[] = {
        {{}, 0},                       // name box cancelled
        {{out, "1", ""}, 0},           // delta-X cancelled
        {{out, "1", "1", "0"}, 1},     // count below 1
        {{out, "1", "1", "1001"}, 1},  // count above the capacity
        {{out, "1", "1", "-4"}, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.press({"7", "="});
        rig.calc.state().OutputName = "kept";
        rig.answers = c.answers;
        EXPECT_FALSE(rig.calc.save());
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(rig.messages.size(), c.messages);
        EXPECT_EQ(rig.s().AccCount, 2);
        if (c.answers.empty()) {
            EXPECT_EQ(rig.s().OutputName, "kept");
        }
    }
}

// The save never replaces a file the result was computed from: the proposal left as it is when
// it names the second operand (reflectivity.txt proposes reflectivity.01), or a typed name that
// stands for an operand in another form. The message names the file, nothing is written, and the
// next save proposes the same name again.
TEST(Save, ANameThatIsAnOperandFileIsRefused)
{
    TempFolder drive;
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("data"));
    const std::string first = drive.file("data/reflectivity.txt"), second = drive.file("data/reflectivity.01");
    writeFile(first, curveText("TV1234.05 sample A", {0.01f, 0.02f}, {2, 4}, {0.1f, 0.2f}));
    writeFile(second, curveText("TV1234.06 other", {0.01f, 0.02f}, {3, 0.5f}, {0.3f, 0.05f}));
    const std::string firstBytes = readFile(first), secondBytes = readFile(second);
    struct Case {
        std::string answer;
        std::string message;
    };
    const Case cases[] = {
        {second, "<" + second + "> est un fichier lu par le calcul : rien n'est \xe9" "crit"},
        {"c:\\data\\reflectivity.txt",
         "<c:\\data\\reflectivity.txt> est un fichier lu par le calcul <" + first + "> : rien n'est \xe9" "crit"},
        {drive.file("data/../data/./reflectivity.01"),
         "<" + drive.file("data/../data/./reflectivity.01") + "> est un fichier lu par le calcul <" + second +
             "> : rien n'est \xe9" "crit"},
    };
    for (const Case& k : cases) {
        Rig rig;
        rig.press({"F" + first, "X", "F" + second, "="});
        ASSERT_TRUE(rig.messages.empty());
        ASSERT_EQ(rig.s().OutputName, second) << "the proposal is the second operand";
        rig.answers = {k.answer};
        EXPECT_FALSE(rig.calc.save()) << k.answer;
        EXPECT_EQ(rig.messages, std::vector<std::string>{k.message});
        EXPECT_EQ(rig.s().OutputName, second);
        EXPECT_EQ(readFile(first), firstBytes);
        EXPECT_EQ(readFile(second), secondBytes);
        // Another name is written.
        rig.answers = {drive.file("data/product.01")};
        EXPECT_TRUE(rig.calc.save());
    }
    // "C" starts a new computation: its files are no longer the result's.
    Rig rig;
    rig.press({"F" + first, "=", "C", "7", "="});
    rig.answers = {first, "1", "1", "2"};
    EXPECT_TRUE(rig.calc.save());
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_NE(readFile(first), firstBytes);
}

// An answer of the abscissa boxes that is not one number stops the save with a message that
// names the box and the answer; nothing is written and the accumulator keeps its shape.
TEST(Save, AnAbscissaAnswerThatIsNotANumberWritesNothing)
{
    TempFolder folder;
    const std::string out = folder.file("x.00");
    struct Case {
        std::deque<std::string> answers;
        const char* message;
        std::size_t prompts;
    };
    const Case cases[] = {
        {{out, "abc"}, "Donnez la valeur de X0 : \xab abc \xbb n'est pas un nombre.", 2},
        {{out, "5O0"}, "Donnez la valeur de X0 : \xab 5O0 \xbb n'est pas un nombre.", 2},
        {{out, "1", "4,49"}, "Donnez la valeur de delta-X : \xab 4,49 \xbb n'est pas un nombre.", 3},
        {{out, "1", "  "}, "Donnez la valeur de delta-X : \xab    \xbb n'est pas un nombre.", 3},
        {{out, "1", "1e39"},
         "Donnez la valeur de delta-X : \xab 1e39 \xbb est hors des limites : un nombre de -3.4028235E+38 \xe0 "
         "3.4028235E+38.",
         3},
        // A step is above 0, and the abscissae it makes stay apart and within single precision.
        {{out, "1", "0"}, "Donnez la valeur de delta-X : \xab 0 \xbb est hors des limites : un pas sup\xe9rieur \xe0 0.", 3},
        {{out, "1", "-0.5"},
         "Donnez la valeur de delta-X : \xab -0.5 \xbb est hors des limites : un pas sup\xe9rieur \xe0 0.", 3},
        {{out, "1", "1e37", "250"},
         "Donnez la valeur de delta-X : \xab 1e37 \xbb est hors des limites : les abscisses X0 + (i - 1) * delta-X "
         "d\xe9passent la simple pr\xe9" "cision.",
         4},
        {{out, "1e30", "1", "3"},
         "Donnez la valeur de delta-X : \xab 1 \xbb est hors des limites : un pas qui s\xe9pare les abscisses en simple "
         "pr\xe9" "cision \xe0 partir de X0 = 1E+30.",
         4},
        {{out, "1", "1", "1001"},
         "Donner la valeur du nombre de points du fichier : \xab 1001 \xbb est hors des limites : un nombre de points "
         "de 1 \xe0 1000.",
         4},
        {{out, "1", "1", "25x"},
         "Donner la valeur du nombre de points du fichier : \xab 25x \xbb n'est pas un nombre.", 4},
        {{out, "1", "1", "1 0"},
         "Donner la valeur du nombre de points du fichier : \xab 1 0 \xbb n'est pas un nombre.", 4},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.press({"7", "="});
        rig.answers = c.answers;
        EXPECT_FALSE(rig.calc.save());
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(rig.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.prompts.size(), c.prompts);
        EXPECT_EQ(rig.s().AccCount, 2);
        EXPECT_EQ(rig.accX(), (std::vector<float>{1, 2}));
    }
    // Blanks around a number are allowed.
    Rig rig;
    rig.press({"7", "="});
    rig.answers = {out, " 2 ", "\t0.5", "2 "};
    ASSERT_TRUE(rig.calc.save());
    EXPECT_EQ(rig.accX(), (std::vector<float>{2, 2.5f}));
}

// A typed number that single precision cannot hold is refused; the entry stays as typed.
TEST(Keypad, ANumberBeyondSinglePrecisionIsRefused)
{
    Rig rig;
    std::vector<std::string> keys(40, "9");
    rig.press({"2", "+"});
    rig.press(keys);
    const std::string typed(40, '9');
    rig.press({"="});
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], "Nombre tap\xe9 \xab " + typed + " \xbb hors des limites de la simple pr\xe9" "cision.");
    EXPECT_EQ(rig.s().Readout, typed);
    EXPECT_EQ(rig.s().LastEntry, "NUMS");
    EXPECT_EQ(rig.s().PendingOperator, "+");
    EXPECT_EQ(rig.accY(), (std::vector<float>{2, 2}));
    // The same number as a first operand.
    Rig first;
    first.press(std::vector<std::string>(400, "1"));
    first.press({"+"});
    EXPECT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(first.s().OperandsEntered, 0);
    EXPECT_EQ(first.s().AccCount, 0);
    // 38 digits still fit.
    Rig fits;
    fits.press(std::vector<std::string>(38, "9"));
    fits.press({"="});
    EXPECT_TRUE(fits.messages.empty());
}

TEST(Save, AFileThatCannotBeWrittenKeepsTheOldOne)
{
    TempFolder folder;
    Rig rig;
    rig.press({"7", "="});
    const std::string out = folder.file("missing/x.00");
    rig.answers = {out, "1", "1", "2"};
    EXPECT_FALSE(rig.calc.save());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], "Path not found<" + out + "> (folder not found)");
}

// Names in Windows form stand for folders of this machine: the result's or an operand's missing
// folder is named where the name stands for.
TEST(Save, AMissingFolderIsNamedWhereTheNameStandsFor)
{
    TempFolder drive;
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    Rig rig;
    rig.press({"7", "="});
    rig.answers = {"c:\\missing\\x.00", "1", "1", "2"};
    EXPECT_FALSE(rig.calc.save());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0],
              "Path not found<c:\\missing\\x.00> (" + drive.path() + "/missing/x.00: folder not found)");
    for (const char* name : {"c:\\missing\\x.00", "c:\\missing\\x.dat", "c:\\missing\\x.1d"}) {
        OperandFile f = readOperandFile(name);
        EXPECT_EQ(f.status, OperandRead::Failed);
        EXPECT_EQ(f.message, std::string(name) + "Path not found (" + drive.path() + "/missing/" +
                                 std::string(name).substr(11) + ": folder not found)");
    }
}

TEST(Plot, RefusalsExtremesAndRadius)
{
    CalculatorState s;
    s.AccCount = 3;
    s.AccX[1] = 0, s.AccX[2] = 0.3f, s.AccX[3] = 0.6f;
    s.AccY[1] = 0.6f, s.AccY[2] = 0, s.AccY[3] = 100;
    CalculatorPlot p = calculatorPlot(s, false);
    EXPECT_EQ(p.refusal, CalculatorPlot::Refusal::None);
    EXPECT_EQ(p.xmaxText, " .600000023841858");
    EXPECT_EQ(p.xminText, " 0");
    EXPECT_EQ(p.ymaxText, " 100");
    EXPECT_EQ(p.yminText, " 0");
    EXPECT_DOUBLE_EQ(p.radius, double(0.6f) / 60);
    p = calculatorPlot(s, true);
    EXPECT_DOUBLE_EQ(p.bottom, -8);
    EXPECT_DOUBLE_EQ(p.top, 2);
    EXPECT_DOUBLE_EQ(p.points[1].y, -8) << "a zero drawn on the lower bound";
    EXPECT_EQ(p.yminText, " 0") << "the boxes show the data";

    s.AccY[2] = -1;
    EXPECT_EQ(calculatorPlot(s, true).message, "Ymin < 0");
    EXPECT_EQ(calculatorPlot(s, false).refusal, CalculatorPlot::Refusal::None);
    s.AccY[1] = s.AccY[2] = s.AccY[3] = 1;
    EXPECT_EQ(calculatorPlot(s, false).message, "Ymax < Ymin");
    s.AccX[3] = s.AccX[2] = s.AccX[1];
    EXPECT_EQ(calculatorPlot(s, false).message, "Xmax < Xmin");
    s.AccCount = 0;
    EXPECT_TRUE(calculatorPlot(s, false).points.empty());

    for (int n : {20, 600}) {
        CalculatorState c;
        c.AccCount = n;
        for (int i = 1; i <= n; ++i) {
            c.AccX[static_cast<std::size_t>(i)] = 0.6f * static_cast<float>(i - 1) / static_cast<float>(n - 1);
            c.AccY[static_cast<std::size_t>(i)] = static_cast<float>(i);
        }
        EXPECT_NEAR(calculatorPlot(c, false).radius, n == 20 ? 0.01 : 0.001, 1e-8);
    }
}
