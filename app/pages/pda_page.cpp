// Page "PDA": the box "Daten für Tablet erzeugen (Android)" with the folder
// the tablets' master-data files are written to. Its place in the tab row
// and caption are set here; the export buttons are built with the export.
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_pda_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* box = new QGroupBox(to_qt("Daten für Tablet erzeugen (Android)"), page);
    box->setObjectName(QStringLiteral("pda_export_box"));
    auto* box_layout = new QVBoxLayout(box);
    auto* folder = new QLabel(box);
    folder->setWordWrap(true);
    box_layout->addWidget(folder);
    layout->addWidget(box);
    layout->addStretch(1);
    Server& server = kit.server;
    auto refresh = [&server, folder] { folder->setText(to_qt(server.export_folder())); };
    return {to_qt("PDA"), page, false, refresh};
}

}  // namespace tl
