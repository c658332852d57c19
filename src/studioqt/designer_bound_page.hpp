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
    virtual ~BoundPage() = default;

    // The page's forms (the window wraps them under its header), keeping the refreshes that the
    // window's binding helpers register while they are made.
    QLayout* build();
    // Every bound field of the page from the model.
    void refresh() const;

  protected:
    virtual QLayout* makeLayout() = 0;

    BuilderWindow& w;

  private:
    std::vector<std::function<void()>> refreshers;
};

}  // namespace studio
