#pragma once
// A Model Designer page whose fields are bound with the window's binding helpers: it keeps the
// refreshes those helpers register while it is built, and runs them itself.
#include <functional>
#include <vector>

class QLayout;

namespace studio {

class BuilderWindow;

class BoundPage {
  public:
    explicit BoundPage(BuilderWindow& window) : w(window) {}

    // Every bound field of the page from the model.
    void refresh() const;

  protected:
    // Runs `make` (which builds the page's layout) and keeps the refreshes registered meanwhile.
    QLayout* keepRefreshes(const std::function<QLayout*()>& make);

    BuilderWindow& w;

  private:
    std::vector<std::function<void()>> refreshers;
};

}  // namespace studio
