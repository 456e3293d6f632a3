// The load chart's menu items: View > Pause and Span, File > Save graph image.
#include "app/form_evalq74_main.h"

#include "files/export_file.h"
#include "platform/file_name.h"
#include "platform/file_write.h"

#include "app/error_guard.h"
#include "app/load_chart.h"
#include "ui/msg_box.h"

#include <QBuffer>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

using evalq74::Guarded;

void TFormEvalQ74Main::createGraphViewItems()
{
    Chart().AddViewMenu(*MainMenu, MenuInterface->menuAction());

    // Saving asks for a name in a modal dialog, so it waits for any command that talks to the
    // board; pausing and choosing a span only change the view and take effect at once.
    connect(ItemFileSaveGraph, &QAction::triggered, this, AsOperation(ItemFileSaveGraph, [this] { ItemFileSaveGraphClick(ItemFileSaveGraph); }));
    QAction* pause = Chart().PauseItem();
    connect(pause, &QAction::triggered, this, Guarded([this, pause] { ItemViewPauseClick(pause); }));
    for (QAction* item : Chart().SpanItems())
        connect(item, &QAction::triggered, this, Guarded([this, item] { ItemViewSpanClick(item); }));
}

void TFormEvalQ74Main::ItemViewPauseClick(QObject*)
{
    Chart().FollowPauseItem();
}

void TFormEvalQ74Main::ItemViewSpanClick(QObject* Sender)
{
    Chart().ChooseSpanItem(Sender);
}

void TFormEvalQ74Main::ItemFileSaveGraphClick(QObject*)
{
    if (!GraphImageDialog.Execute(this))
        return;
    // Encoded first, so the file is written whole by the one safe writer or left as it was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::error_code error = std::make_error_code(std::errc::io_error);
    if (Chart().Picture().save(&buffer, "PNG"))
        error = evalq74::platform::WriteFileWhole(evalq74::platform::FileNameBytes(GraphImageDialog.FileName.toStdU16String()),
                                                  std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (error)
        ShowMessageDialog(evalq74::files::FileWriteErrorText(GraphImageDialog.FileName, error), MessageKind::Error,
                          MessageButtons{MessageButton::OK}, 0);
}
