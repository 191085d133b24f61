// The process-wide main window record, kept below the display that takes its handle.
#include "platform/main_window.h"

MainWindowState MainWindow;
