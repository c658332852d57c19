// The Model Designer's Additional keywords page: kept section texts and free keyword text.
#include "studioqt/designer_text_page.hpp"

#include <cstddef>
#include <string>

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"
#include "studioqt/highlighters.hpp"

namespace studio {

namespace {

// Texts beyond this size are shown without highlighting, which would take seconds.
constexpr std::size_t kHighlightLimit = 3145728;

QString doubled(const char* text) {
    return QString(text).replace("&", "&&");
}

}  // namespace

QLayout* TextPage::build() {
    auto* layout = new QVBoxLayout;
    layout->addWidget(
        hintLabel("Keywords typed here are appended to each section of the generated deck (any keyword "
                  "of the Zan Suite reader, see the Deck Editor's keyword list)."));
    for (int i = 0; i < 7; ++i) {
        auto* group = new QGroupBox(QString("%1: kept as imported text (replaces the forms of this section)")
                                        .arg(doubled(sectionTitle(i))));
        auto* v = new QVBoxLayout(group);
        auto* edit = new QPlainTextEdit;
        edit->setMinimumHeight(160);
        edit->setFont(QFont("Consolas", 9));
        keptHighlighters[i] = new DeckHighlighter(edit->document());
        v->addWidget(edit);
        auto* button = new QPushButton("Use the forms for this section instead");
        QObject::connect(button, &QPushButton::clicked, &w, [this, i] { w.useFormsFor(i); });
        v->addWidget(button);
        QObject::connect(edit, &QPlainTextEdit::textChanged, &w, [this, i, edit] {
            // The highlighter re-colours the box after a refill and Qt reports that as a change: only
            // text that differs from the model's is an edit, and a section not kept has none.
            if (w.loading || w.model.raw[i].empty()) return;
            std::string t = edit->toPlainText().toStdString();
            // An emptied kept section stays kept: only the button gives it back to the forms.
            if (t.empty()) t.push_back(' ');
            if (t == w.model.raw[i]) return;
            w.model.raw[i] = t;
            w.markChanged();
        });
        keptGroups[i] = group;
        keptEdits[i] = edit;
        layout->addWidget(group);
    }
    for (int i = 0; i < 7; ++i) {
        auto* group = new QGroupBox(doubled(sectionTitle(i)));
        auto* v = new QVBoxLayout(group);
        auto* edit = new QPlainTextEdit;
        edit->setMaximumHeight(90);
        edit->setFont(QFont("Consolas", 9));
        new DeckHighlighter(edit->document());
        v->addWidget(edit);
        QObject::connect(edit, &QPlainTextEdit::textChanged, &w, [this, i, edit] {
            std::string t = edit->toPlainText().toStdString();
            if (w.loading || t == w.model.extra[i]) return;
            w.model.extra[i] = std::move(t);
            w.markChanged();
        });
        extraEdits[i] = edit;
        layout->addWidget(group);
    }
    return layout;
}

void TextPage::refresh() {
    for (int i = 0; i < 7; ++i) {
        const std::string& kept = w.model.raw[i];
        {
            const QSignalBlocker block(keptEdits[i]);
            keptHighlighters[i]->setDocument(kept.size() <= kHighlightLimit ? keptEdits[i]->document()
                                                                            : nullptr);
            keptEdits[i]->setPlainText(QString::fromStdString(kept));
            keptGroups[i]->setVisible(!kept.empty());
        }
        const QSignalBlocker block(extraEdits[i]);
        extraEdits[i]->setPlainText(QString::fromStdString(w.model.extra[i]));
    }
}

}  // namespace studio
