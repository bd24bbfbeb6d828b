// The server window: the console panel and the work pages (ConsoleView),
// and the status area (title, IP address, "TSE ist aktiv", the page "Trace"
// with the trace list, "clear", the switches "Trace" and "Logfile", the help
// memo and the information memo). A thin view over the Server: it renders
// the records and forwards the timers, the activation (station settings
// are loaded again) and the close (the end steps). The trace list is
// brought up to date once per event-loop turn, however many lines a batch
// wrote.
#pragma once

#include <QMainWindow>

namespace tl {
class ConsoleView;
class Operations;
class Server;
struct StationLoad;
}

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace tl {

class MainWindow final : public QMainWindow {
public:
    // Without operations the window shows the status area only.
    explicit MainWindow(Server& server, Operations* operations = nullptr);

    // Shows what the start-up set: title, labels, the information memo and
    // the captions of the first station load.
    void apply_start();
    void apply_station_load(const StationLoad& load);


protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void sync_trace();
    void schedule_trace_sync();
    void toggle_help();

    Server& server_;
    ConsoleView* console_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* ip_label_ = nullptr;
    QLabel* tse_label_ = nullptr;
    QWidget* status_area_ = nullptr;
    QTabWidget* status_pages_ = nullptr;
    QListWidget* trace_list_ = nullptr;
    QCheckBox* trace_switch_ = nullptr;
    QCheckBox* logfile_switch_ = nullptr;
    QPlainTextEdit* help_memo_ = nullptr;
    QTextEdit* info_memo_ = nullptr;
    QTabWidget* work_pages_ = nullptr;
    QAction* help_action_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* service_timer_ = nullptr;
    bool ended_ = false;
    bool trace_sync_pending_ = false;
};

}  // namespace tl
