// A plot viewer started offscreen in a folder of its own: a local gandrix.cnf, the plot
// configuration files the test writes, the data folder c:\data and the link socket folder
// inside the test's temporary folder.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

#include "box_script_guard.h"
#include "gandrix/core/data_set.h"
#include "gandrix/form1.h"
#include "gandrix/form2.h"
#include "temp_folder.h"

namespace viewertest {

// The main window's initial settings as a set record with colour k.
gandrix::DataSet windowSet(int k, const std::string& file = "m:\\data\\tv9999.00");

// The bytes of a plot configuration file holding these sets ("Auto scales" ticked, limits
// "0.00E+00").
std::string configText(const std::vector<gandrix::DataSet>& sets, bool autoScales = true);

// A curve file written by the suite's writer: a Gaussian peak of n points.
void writePeak(const std::string& path, const std::string& title, int n = 41);

// Counts the pixels of colour c in an image.
int countColour(const QImage& image, const QColor& c);

class ViewerTest {
public:
    ViewerTest();
    ~ViewerTest();
    testsupport::TempFolder temp;
    std::string work;  // the folder the viewer starts in
    std::unique_ptr<testsupport::CurrentFolder> current;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    std::unique_ptr<gandrix::Form1> form;
    int endCalls = 0;

    // Creates the main window and runs its start-up.
    bool start(const std::string& commandLine = {});
    gandrix::Form2& graph() { return *form->form2(); }
    gandrix::ViewerState& state() { return form->state(); }

    template <class W>
    W* find(const char* name)
    {
        W* w = form->findChild<W*>(name);
        if (!w) w = form->form2()->findChild<W*>(name);
        return w;
    }
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    void click(const char* buttonName);
    void selectListPosition(int p);
    std::string text(const char* name) { return box(name)->text().toStdString(); }
    void type(const char* name, const std::string& t) { box(name)->setText(QString::fromStdString(t)); }
};

}  // namespace viewertest
