// Gives the viewer's windows their printing and their file chooser: "Print" and "Print  a
// draft" of the graph window, and the chooser that "Find" shows.
#pragma once

namespace gandrix {

class Form1;
class Form3;

// Connects the print buttons of the graph window and loads the file chooser, hidden, in the
// current directory. The chooser belongs to the main window.
Form3* attachPrintingAndChooser(Form1& main);

}  // namespace gandrix
