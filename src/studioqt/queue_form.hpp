#pragma once
// Where runs go, as the history-match window and the hub's run dialog offer it: this machine, or
// a Slurm cluster with its items (partition, account, time limit, memory, poll interval, retries and
// further sbatch options).
#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "hm/records.hpp"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace studio {

class QueueForm : public QWidget {
  public:
    // `timeHint` is the placeholder of the time limit: what an empty one means; `retries` shows the
    // retries of failed scheduler commands (the engine's; the hub's run tries sbatch once).
    QueueForm(const QString& timeHint, bool retries, QWidget* parent = nullptr);

    zan::hm::QueueSettings settings() const;
    void setSettings(const zan::hm::QueueSettings& queue);
    // The sbatch options field could not be split into words (an open quote); `why` says so.
    bool readable(QString* why = nullptr) const;

    // Runs after every edit of a field.
    std::function<void()> onChange;

    QComboBox* queueCombo = nullptr;  // "This machine", "Slurm cluster"
    QGroupBox* slurmBox = nullptr;
    QLineEdit *partitionEdit = nullptr, *accountEdit = nullptr, *timeEdit = nullptr, *memoryEdit = nullptr,
              *sbatchEdit = nullptr;
    QDoubleSpinBox* pollSpin = nullptr;
    QSpinBox* retriesSpin = nullptr;

  private:
    void changed();
};

// Queue settings kept in the application's settings under `group` (none saved: this machine).
zan::hm::QueueSettings savedQueue(const QString& group);
void saveQueue(const QString& group, const zan::hm::QueueSettings& queue);

// Words as a command line would be split (blanks separate, double quotes group, "" is one quote);
// false when a quote is left open.
bool splitWords(const QString& text, QStringList& words);
// The words joined so that splitWords gives them back.
QString joinWords(const QStringList& words);

}  // namespace studio
