// The configurations window (see form5.h).
#include "gandrix/form5.h"

#include "gandrix/core/config_file.h"
#include "gandrix/form1.h"
#include "platform/twips.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace gandrix {

Form5::Form5(Form1* main) : QDialog(main), main_(main)
{
    setObjectName("Form5");
    setWindowTitle("Configurations saver");
    setModal(true);
    setFixedSize(platform::twipsToPixels(5295), platform::twipsToPixels(3780));
    for (int i = 0; i < 5; ++i) {
        Option1[i] = new QRadioButton(this);
        Option1[i]->setObjectName(QString("Option1(%1)").arg(i));
        platform::setTwipsGeometry(Option1[i], 240, 240 + i * 420, 255, 255);
        ConfigTitle[i] = new QLineEdit(this);
        ConfigTitle[i]->setObjectName(QString("ConfigTitle(%1)").arg(i));
        platform::setTwipsGeometry(ConfigTitle[i], 600, 210 + i * 420, 4455, 315);
        ConfigTitle[i]->setText(QString("Config %1").arg(i + 1));
        ConfigTitle[i]->installEventFilter(this);
    }
    Option1[0]->setChecked(true);
    auto button = [this](const char* name, const char* caption, int top) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        platform::setTwipsGeometry(b, 240, top, 4815, 375);
        return b;
    };
    Command2 = button("Command2", "Read  the selected configuration file", 2400);
    Command3 = button("Command3", "OverWrite the selected configuration file", 2835);
    Command1 = button("Command1", "Cancel", 3270);
    connect(Command2, &QPushButton::clicked, this, [this] { readSelected(); });
    connect(Command3, &QPushButton::clicked, this, [this] { overwriteSelected(); });
    connect(Command1, &QPushButton::clicked, this, [this] { hide(); });
    // Titles edited here are the ones the next configuration file written saves.
    for (int i = 0; i < 5; ++i)
        connect(ConfigTitle[i], &QLineEdit::textChanged, this,
                [this, i](const QString& t) { main_->configTitles()[i] = t.toLatin1().toStdString(); });
}

int Form5::selectedSlot() const
{
    int s = 1;  // with no option chosen, the second slot
    for (int i = 0; i < 5; ++i)
        if (Option1[i]->isChecked()) s = i;
    return s;
}

std::array<std::string, 5> Form5::titles() const
{
    std::array<std::string, 5> t;
    for (int i = 0; i < 5; ++i) t[i] = ConfigTitle[i]->text().toLatin1().toStdString();
    return t;
}

void Form5::setTitles(const std::array<std::string, 5>& titles)
{
    for (int i = 0; i < 5; ++i)
        ConfigTitle[i]->setText(QString::fromLatin1(titles[i].data(), static_cast<qsizetype>(titles[i].size())));
}

void Form5::readSelected()
{
    main_->ReadConfig(slotConfigName(selectedSlot() + 1));
    hide();
}

void Form5::overwriteSelected()
{
    main_->configTitles() = titles();
    main_->WriteConfig(slotConfigName(selectedSlot() + 1));
    hide();
}

bool Form5::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        for (int i = 0; i < 5; ++i)
            if (watched == ConfigTitle[i]) Option1[i]->setChecked(true);
    return QDialog::eventFilter(watched, e);
}

}  // namespace gandrix
