#pragma once

// The real main window with its file dialogs answered by the test and its messages recorded,
// and the file reads and writes the file tests share.
#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <memory>
#include <optional>

// A window with its dialogs answered by the test: each file dialog gets answer, or Cancel when
// none is set, and its title is recorded in asked; messages and error reports are recorded
// instead of shown.
class WindowFixture
{
public:
    WindowFixture()
        : messageSeam([this](const QString& text, MessageKind kind, MessageButtons) {
              messages.append({text, kind});
              return mrOk;
          })
    {
        evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog& dialog) -> std::optional<QString> {
            asked.append(dialog.Title);
            return answer;
        });
        evalq74::app::SetErrorReporter([this](const QString& text) { errors.append(text); });
        form = std::make_unique<TFormEvalQ74Main>();
    }
    ~WindowFixture()
    {
        form.reset();
        evalq74::app::SetFileDialogAnswerer({});
        evalq74::app::SetErrorReporter({});
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // One message dialog as it would have been shown.
    struct Message
    {
        QString text;
        MessageKind kind;
    };

    // The window's control of that name; ends the test program when there is none.
    template <class T = QWidget>
    T* control(const QString& name) const
    {
        auto* widget = form->findChild<T*>(name);
        if (widget == nullptr)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

    // A control's value as the files see it: ticked 0/1, list index, box number, edit text.
    QVariant value(const QString& name) const
    {
        QWidget* widget = control(name);
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            return int(box->isChecked());
        if (auto* list = qobject_cast<QComboBox*>(widget))
            return list->isEditable() ? QVariant(list->currentText()) : QVariant(list->currentIndex());
        if (auto* spin = qobject_cast<evalq74::ui::IntSpinEdit*>(widget))
            return spin->Value();
        if (auto* decimal = qobject_cast<TFloatSpinEdit*>(widget))
            return decimal->Value();
        qFatal("no value control %s", qPrintable(name));
        return {};
    }

private:
    evalq74::ui::ScopedMessageDialogHandler messageSeam;

public:
    std::unique_ptr<TFormEvalQ74Main> form;
    std::optional<QString> answer;
    QStringList asked;
    QList<Message> messages;
    QStringList errors;
};

// The file's bytes, or "<unreadable>".
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces the file's content with bytes.
inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}
