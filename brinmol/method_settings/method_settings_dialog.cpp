#include "brinmol/method_settings/method_settings_dialog.h"

#include "common/file_io.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace brinmol {

namespace {

using platform::bytesOf;
using platform::shown;

constexpr const char* kDefault = "(default)";

std::string listValue(const QComboBox* list)
{
    return list->currentIndex() <= 0 ? std::string() : bytesOf(list->currentText());
}

}  // namespace

MethodSettingsDialog::MethodSettingsDialog(std::string workingFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog), workingFolder_(std::move(workingFolder))
{
    setObjectName("MethodSettings");
    setWindowTitle("Method settings");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    platform::setFormFont(this);
    using platform::makeControl;

    int top = 120;
    int labelNumber = 0;
    auto heading = [&](const char* text) {
        auto* l = makeControl<QLabel>(this, ("Label" + std::to_string(++labelNumber)).c_str(), text, 120, top, 5400, 270);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        top += 330;
    };
    auto row = [&](const char* caption) {
        makeControl<QLabel>(this, ("Label" + std::to_string(++labelNumber)).c_str(), caption, 240, top + 30, 2300, 270);
        const int at = top;
        top += 390;
        return at;
    };
    auto list = [&](const char* name, const char* caption, const std::string& key) {
        const int at = row(caption);
        auto* c = makeControl<QComboBox>(this, name, 2600, at, 1600, 330);
        c->addItem(kDefault);
        for (const std::string& word : settingWords(key)) c->addItem(shown(word));
        return c;
    };
    auto box = [&](const char* name, const char* caption) {
        const int at = row(caption);
        return makeControl<QLineEdit>(this, name, 2600, at, 1600, 300);
    };

    heading("Every method past the step search");
    Combo1 = list("Combo1", "Cost:", "cost");
    Combo2 = list("Combo2", "Smearing:", "smearing");
    Combo3 = list("Combo3", "Resolution:", "resolution");
    heading("Least squares, differential evolution");
    Text1 = box("Text1", "Max evaluations:");
    heading("Differential evolution, posterior sampling");
    Text2 = box("Text2", "Seed:");
    heading("Differential evolution");
    Text3 = box("Text3", "Population:");
    heading("Posterior sampling");
    Text4 = box("Text4", "Walkers:");
    Text5 = box("Text5", "Steps:");
    Text6 = box("Text6", "Burn:");
    Text7 = box("Text7", "Thin:");
    Combo4 = list("Combo4", "Resume:", "resume");
    makeControl<QLabel>(this, ("Label" + std::to_string(++labelNumber)).c_str(),
                        "Empty, or (default): the engine's default.", 120, top, 5400, 270);
    top += 360;
    Command1 = makeControl<QPushButton>(this, "Command1", "OK", 1500, top, 1200, 360);
    Command2 = makeControl<QPushButton>(this, "Command2", "Cancel", 2900, top, 1200, 360);
    resize(4500 / platform::kTwipsPerPixel, (top + 480) / platform::kTwipsPerPixel);

    // What the file holds already fills the boxes.
    MethodSettings s;
    std::string bytes;
    const std::string path = platform::joinPath(workingFolder_, kMethodSettingsFileName);
    if (std::filesystem::is_regular_file(path) && common::readWholeFile(path, bytes)) readMethodSettingsText(bytes, s);
    auto setList = [](QComboBox* c, const std::string& value) {
        const int at = value.empty() ? 0 : c->findText(shown(value));
        c->setCurrentIndex(at < 0 ? 0 : at);
    };
    setList(Combo1, s.cost);
    setList(Combo2, s.smearing);
    setList(Combo3, s.resolution);
    setList(Combo4, s.resume);
    Text1->setText(shown(s.maxEvaluations));
    Text2->setText(shown(s.seed));
    Text3->setText(shown(s.population));
    Text4->setText(shown(s.walkers));
    Text5->setText(shown(s.steps));
    Text6->setText(shown(s.burn));
    Text7->setText(shown(s.thin));

    connect(Command1, &QPushButton::clicked, this, [this] {
        if (save()) close();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
}

MethodSettings MethodSettingsDialog::settings() const
{
    MethodSettings s;
    s.cost = listValue(Combo1);
    s.smearing = listValue(Combo2);
    s.resolution = listValue(Combo3);
    s.resume = listValue(Combo4);
    s.maxEvaluations = bytesOf(Text1->text());
    s.seed = bytesOf(Text2->text());
    s.population = bytesOf(Text3->text());
    s.walkers = bytesOf(Text4->text());
    s.steps = bytesOf(Text5->text());
    s.burn = bytesOf(Text6->text());
    s.thin = bytesOf(Text7->text());
    return s;
}

bool MethodSettingsDialog::save()
{
    const MethodSettings s = settings();
    if (std::string why = checkMethodSettings(s); !why.empty()) {
        platform::msgBox(why + "\r\nNothing written.", platform::Buttons::OK, "Warning");
        return false;
    }
    return writeSettingsFile(workingFolder_, kMethodSettingsFileName, "method settings",
                             [&](const std::string& existing) { return updatedMethodSettings(existing, s); });
}

bool writeSettingsFile(const std::string& folder, const char* fileName, const std::string& what,
                       const std::function<std::string(const std::string&)>& update, bool emptyMakesNone)
{
    const std::string path = platform::joinPath(folder, fileName);
    std::error_code noStatus;
    const auto status = std::filesystem::status(path, noStatus);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        platform::msgBox("The " + what + " cannot be written: " + path + " is not a file.", platform::Buttons::OK,
                         "Warning");
        return false;
    }
    std::string existing, error;
    if (std::filesystem::exists(status) && !common::readWholeFile(path, existing, &error)) {
        platform::msgBox("The " + what + " file cannot be read, so it is not replaced:\r\n" + path + "\r\n" + error,
                         platform::Buttons::OK, "Warning");
        return false;
    }
    const std::string text = update(existing);
    if (emptyMakesNone && text.empty() && !std::filesystem::exists(status)) return true;
    if (!common::replaceFile(path, text, &error)) {
        platform::msgBox("The " + what + " file cannot be written:\r\n" + path + "\r\n" + error, platform::Buttons::OK,
                         "Warning");
        return false;
    }
    return true;
}

}  // namespace brinmol
