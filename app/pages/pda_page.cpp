// Page "PDA": the box "Daten für Tablet erzeugen (Android)" with the folder
// the tablets' master-data files are written to and the two export buttons.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"
#include "export/tablet_export.h"

namespace tl {

// The folder shown is read from the server on each refresh; the export buttons only hand work to
// run.
WorkPage build_pda_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* box = new QGroupBox(to_qt("Daten für Tablet erzeugen (Android)"), page);
    box->setObjectName(QStringLiteral("pda_export_box"));
    auto* box_layout = new QVBoxLayout(box);
    auto* folder = new QLabel(box);
    folder->setWordWrap(true);
    box_layout->addWidget(folder);
    Operations& ops = kit.ops;
    // Each button is tied to one TabletExport member function through a pointer to it.
    const auto export_button = [&](const char* caption, ExportResult (TabletExport::*run_export)()) {
        auto* b = new QPushButton(to_qt(caption), box);
        b->setObjectName(to_qt(caption));
        // The click lambda captures by value everything but the operations, since the builder's
        // locals are gone when it fires.
        QObject::connect(b, &QPushButton::clicked, page, [&ops, run = kit.run, run_export] {
            run([&ops, run_export] {
                // A new exporter is built inside run for each click, from the context's database,
                // working folder, trace and dialogs.
                TabletExport exporter(ops.ctx.db, ops.ctx.workdir, ops.ctx.trace, ops.ctx.dialogs);
                (exporter.*run_export)();
            });
        });
        box_layout->addWidget(b);
    };
    export_button("Artikeldaten Tablet", &TabletExport::artikeldaten_tablet);
    export_button("Kellnerdaten Tablet", &TabletExport::kellnerdaten_tablet);
    layout->addWidget(box);
    layout->addStretch(1);
    Server& server = kit.server;
    // The label's text is set again on every refresh.
    auto refresh = [&server, folder] { folder->setText(to_qt(server.export_folder())); };
    return {to_qt("PDA"), page, false, refresh};
}

}  // namespace tl
