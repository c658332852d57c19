/*
 * Edits the choice between running here and submitting to Slurm, and keeps that choice in
 * QSettings. The form converts between its fields and a QueueSettings with settings() and
 * setSettings(), and reports user edits through onChange. savedQueue and saveQueue do the same
 * conversion for a settings group. Both routes store the extra sbatch arguments as one line of
 * text, so they depend on splitWords undoing what joinWords writes.
 */
#include "studioqt/queue_form.hpp"

#include <algorithm>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace studio {

// Walks the text once; quote holds the quote character that is open, or a null QChar outside
// quotes. Inside one kind of quote the other kind and blanks are ordinary characters. Quoted and
// bare pieces that touch form one word: --constraint="intel avx2" gives --constraint=intel avx2 as
// a single word.
bool splitWords(const QString& text, QStringList& words) {
    words.clear();
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            // Set at the opening quote already, so that a quoted empty string still yields an
            // (empty) word; testing word.isEmpty() instead would lose it.
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The words finished before the open quote stay in the list, but the one being read is
    // dropped.
    if (!quote.isNull()) return false;
    if (inWord) words << word;
    return true;
}

// Words without blanks or quotes pass unchanged; the others are quoted piece by piece, because
// splitWords knows no escape character. The word it's becomes 'it'"'"'s', three touching pieces
// that splitWords puts together again.
QString joinWords(const QStringList& words) {
    QStringList parts;
    for (const QString& w : words) {
        const bool plain = !w.isEmpty() && std::none_of(w.begin(), w.end(), [](QChar c) {
            return c.isSpace() || c == '\'' || c == '"';
        });
        if (plain) {
            parts << w;
            continue;
        }
        // Runs without a single quote go inside single quotes; each single quote inside double ones.
        QString text, run;
        for (const QChar c : w) {
            if (c != '\'') {
                run += c;
                continue;
            }
            if (!run.isEmpty()) text += "'" + run + "'";
            run.clear();
            text += "\"'\"";
        }
        // The second condition writes '' for an empty word, which would otherwise vanish from the
        // line.
        if (!run.isEmpty() || text.isEmpty()) text += "'" + run + "'";
        parts << text;
    }
    return parts.join(' ');
}

// Starts from a default QueueSettings and fills in what the group holds. The retries are neither
// saved nor read here, so they keep their default.
zan::hm::QueueSettings savedQueue(const QString& group) {
    QSettings settings;
    settings.beginGroup(group);
    zan::hm::QueueSettings queue;
    queue.slurm = settings.value("slurm", false).toBool();
    queue.partition = settings.value("partition").toString().toStdString();
    queue.account = settings.value("account").toString().toStdString();
    queue.time = settings.value("time").toString().toStdString();
    queue.memory = settings.value("memory").toString().toStdString();
    bool ok = false;
    const double poll = settings.value("poll").toDouble(&ok);
    // The same range as the form's poll spin box. A missing, unreadable or outlying value leaves
    // the default interval in place.
    if (ok && poll >= 0.05 && poll <= 3600) queue.poll = poll;
    QStringList words;
    // A saved line with an open quote adds no arguments at all, rather than the words before the
    // quote.
    if (splitWords(settings.value("sbatch").toString(), words))
        for (const QString& w : words) queue.sbatchArgs.push_back(w.toStdString());
    return queue;
}

void saveQueue(const QString& group, const zan::hm::QueueSettings& queue) {
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue("slurm", queue.slurm);
    settings.setValue("partition", QString::fromStdString(queue.partition));
    settings.setValue("account", QString::fromStdString(queue.account));
    settings.setValue("time", QString::fromStdString(queue.time));
    settings.setValue("memory", QString::fromStdString(queue.memory));
    settings.setValue("poll", queue.poll);
    QStringList words;
    for (const std::string& w : queue.sbatchArgs) words << QString::fromStdString(w);
    // Joined into one string with quoting, so that an argument containing blanks comes back from
    // savedQueue as one argument.
    settings.setValue("sbatch", joinWords(words));
}

QueueForm::QueueForm(const QString& timeHint, bool retries, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    queueCombo = new QComboBox;
    queueCombo->addItems({"This machine", "Slurm cluster"});
    queueCombo->setToolTip("Run on this machine, or submit each run to a Slurm cluster with sbatch");
    layout->addWidget(queueCombo);
    slurmBox = new QGroupBox("Slurm");
    auto* form = new QFormLayout(slurmBox);
    partitionEdit = new QLineEdit;
    partitionEdit->setPlaceholderText("the cluster's default");
    form->addRow("Partition", partitionEdit);
    accountEdit = new QLineEdit;
    accountEdit->setPlaceholderText("your default account");
    form->addRow("Account", accountEdit);
    timeEdit = new QLineEdit;
    timeEdit->setPlaceholderText(timeHint);
    timeEdit->setToolTip("sbatch --time: minutes, or [days-]hours:minutes:seconds");
    form->addRow("Time limit", timeEdit);
    memoryEdit = new QLineEdit;
    memoryEdit->setPlaceholderText("the partition's default, e.g. 4G");
    memoryEdit->setToolTip("sbatch --mem");
    form->addRow("Memory", memoryEdit);
    pollSpin = new QDoubleSpinBox;
    pollSpin->setRange(0.05, 3600);
    pollSpin->setDecimals(2);
    pollSpin->setSuffix(" s");
    pollSpin->setToolTip("Seconds between two squeue calls");
    form->addRow("Poll interval", pollSpin);
    retriesSpin = new QSpinBox;
    retriesSpin->setRange(0, 1000);
    retriesSpin->setToolTip(
        "Repeats of a scheduler command that failed (a timed-out socket), a poll interval apart");
    // Without a row the spin box is merely hidden: setSettings still fills it and settings() still
    // reads it.
    if (retries)
        form->addRow("Retries", retriesSpin);
    else
        retriesSpin->hide();
    sbatchEdit = new QLineEdit;
    sbatchEdit->setPlaceholderText("for example --qos=normal --constraint=\"intel avx2\"");
    sbatchEdit->setToolTip("Further sbatch options, one word each (quotes group words)");
    form->addRow("sbatch options", sbatchEdit);
    layout->addWidget(slurmBox);
    // Names a dialog's driver (a test, an accessibility tool) finds the fields by.
    queueCombo->setObjectName("queue");
    partitionEdit->setObjectName("queuePartition");
    accountEdit->setObjectName("queueAccount");
    timeEdit->setObjectName("queueTime");
    memoryEdit->setObjectName("queueMemory");
    pollSpin->setObjectName("queuePoll");
    sbatchEdit->setObjectName("queueSbatch");
    // Fills the fields with the defaults before any signal is connected, and sets whether the
    // Slurm box is enabled.
    setSettings({});

    connect(queueCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        slurmBox->setEnabled(index == 1);
        changed();
    });
    for (QLineEdit* e : {partitionEdit, accountEdit, timeEdit, memoryEdit, sbatchEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(pollSpin, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(retriesSpin, &QSpinBox::valueChanged, this, [this] { changed(); });
}

// Reads the fields as they stand, with blanks around the text fields trimmed. The Slurm items are
// returned even when this machine is chosen, so switching back and forth loses nothing.
zan::hm::QueueSettings QueueForm::settings() const {
    zan::hm::QueueSettings queue;
    queue.slurm = queueCombo->currentIndex() == 1;
    queue.partition = partitionEdit->text().trimmed().toStdString();
    queue.account = accountEdit->text().trimmed().toStdString();
    queue.time = timeEdit->text().trimmed().toStdString();
    queue.memory = memoryEdit->text().trimmed().toStdString();
    queue.poll = pollSpin->value();
    queue.retries = retriesSpin->value();
    QStringList words;
    // The result is not checked here: with an open quote the arguments are incomplete, so callers
    // ask readable() before they use them.
    splitWords(sbatchEdit->text(), words);
    for (const QString& w : words) queue.sbatchArgs.push_back(w.toStdString());
    return queue;
}

// Loads the fields without telling the owner: each setter below emits its change signal, and
// onChange would otherwise run several times on a half-filled form.
void QueueForm::setSettings(const zan::hm::QueueSettings& queue) {
    const std::function<void()> keep = std::move(onChange);
    onChange = nullptr;
    queueCombo->setCurrentIndex(queue.slurm ? 1 : 0);
    // Set directly as well, since currentIndexChanged is not emitted when the index stays the
    // same.
    slurmBox->setEnabled(queue.slurm);
    partitionEdit->setText(QString::fromStdString(queue.partition));
    accountEdit->setText(QString::fromStdString(queue.account));
    timeEdit->setText(QString::fromStdString(queue.time));
    memoryEdit->setText(QString::fromStdString(queue.memory));
    pollSpin->setValue(queue.poll);
    retriesSpin->setValue(queue.retries);
    QStringList words;
    for (const std::string& w : queue.sbatchArgs) words << QString::fromStdString(w);
    sbatchEdit->setText(joinWords(words));
    onChange = keep;
}

bool QueueForm::readable(QString* why) const {
    QStringList words;
    // The options matter for Slurm alone, so an open quote does not block a run on this machine.
    if (queueCombo->currentIndex() != 1 || splitWords(sbatchEdit->text(), words)) return true;
    if (why) *why = "the sbatch options leave a quote open: " + sbatchEdit->text();
    return false;
}

void QueueForm::changed() {
    if (onChange) onChange();
}

}  // namespace studio
