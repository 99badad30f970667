// Plotting a data set on the graph window: loading it, the legend row, the axes after a clear,
// the extents box and the curve; and the plot configuration files of the main window.
#include "gandrix/form1.h"

#include "gandrix/core/config_file.h"
#include "gandrix/core/plot_set.h"
#include "gandrix/form2.h"
#include "platform/msgbox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <exception>

namespace gandrix {

bool Form1::plotBody(bool fillColour)
{
    // One set at a time: the point arrays are shared, so a plot asked for while another is
    // loading (from a timer or a drop during a message box) is refused.
    if (plotting_) return false;
    plotting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{plotting_};

    try {
        PlotOutcome outcome = form2_->computePlot(messages_);
        if (!outcome.loaded) return false;
        form2_->show();
        form2_->showPlot(outcome, fillColour);
    } catch (const std::exception& e) {
        platform::msgBox(std::string(PlotErrorText) + e.what());
    }
    return true;
}

void Form1::PlotThisSet()
{
    beginBusy();
    plotBody(true);
    endBusy();
}

void Form1::PlotCurrentSet() { plotBody(true); }

void Form1::PlotSetFromGraph() { plotBody(true); }

void Form1::AddFileAndPlot(const std::string& chosenName)
{
    fnomtxt->setText(QString::fromLatin1(chosenName.data(), static_cast<qsizetype>(chosenName.size())));
    CloseChooser = 1;
    plotBody(false);
}

void Form1::ReadConfig(const std::string& name)
{
    ConfigReadOutcome outcome = gandrix::ReadConfig(name, state_, *form2_);
    QSignalBlocker block(List1);
    if (outcome.listItems) {
        List1->clear();
        for (const std::string& item : *outcome.listItems) List1->addItem(QString::fromLatin1(item.c_str()));
    }
    if (List1->count() == 0) List1->addItem("1");
}

bool Form1::WriteConfig(const std::string& name)
{
    return gandrix::WriteConfig(name, state_, *form2_, configTitles_, messages_);
}

}  // namespace gandrix
