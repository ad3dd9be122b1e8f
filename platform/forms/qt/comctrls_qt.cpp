// The page control and its pages on Qt: a QTabWidget and its page widgets.

#include <QApplication>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "platform/forms/comctrls.h"
#include "platform/forms/qt/peer.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {
namespace {

// Focus that followed the page change (keyboard page switching) lands on
// the first control of the new page, not on the one last focused there.
void selectFirstControlOfPage(QTabWidget& pages) {
  QWidget* page = pages.currentWidget();
  QWidget* focused = QApplication::focusWidget();
  if (page == nullptr || focused == nullptr || !page->isAncestorOf(focused)) return;
  QWidget* start = pages.tabBar();
  for (QWidget* w = start->nextInFocusChain(); w != nullptr && w != start;
       w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
        w->isEnabled()) {
      if (w != focused) w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

TPageControl& pageControlOf(TWinControl* parent) {
  auto* pages = dynamic_cast<TPageControl*>(parent);
  if (pages == nullptr) throw EInvalidOperation("A page needs a page control as its parent");
  return *pages;
}

QWidget* newPage(TWinControl* parent) {
  auto* page = new QWidget;
  QTabWidget& pages = widgetOf<QTabWidget>(pageControlOf(parent));
  // The first page comes to the front as it is added: no page change either.
  const QSignalBlocker noChange(pages);
  pages.addTab(page, QString());
  return page;
}

}  // namespace
}  // namespace chronalt::forms

using chronalt::forms::widgetOf;

TPageControl::TPageControl(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  chronalt::forms::makePeer(new QTabWidget(chronalt::forms::parentWidget(AParent))),
                  true) {
  QTabWidget& pages = widgetOf<QTabWidget>(*this);
  // A click on a tab focuses the page control, so a control left on the old
  // page sees its leave before the page changes.
  pages.tabBar()->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(&pages, &QTabWidget::currentChanged, &pages, [this, &pages] {
    chronalt::forms::selectFirstControlOfPage(pages);
    if (OnChange) chronalt::forms::deliver(*this, [this] { OnChange(this); });
  });
}

int TPageControl::ActivePageIndex() const { return widgetOf<QTabWidget>(*this).currentIndex(); }

void TPageControl::SetActivePageIndex(int Value) {
  // Bringing a page to the front from code is not a page change.
  QTabWidget& pages = widgetOf<QTabWidget>(*this);
  const QSignalBlocker noChange(pages);
  pages.setCurrentIndex(Value);
}

TTabSheet::TTabSheet(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, chronalt::forms::makePeer(chronalt::forms::newPage(AParent)),
                  false),
      FPageControl(&chronalt::forms::pageControlOf(AParent)) {
  FPageControl->FPages.push_back(this);
}

void TTabSheet::SetCaption(const std::string& Value) {
  QTabWidget& pages = widgetOf<QTabWidget>(*FPageControl);
  pages.setTabText(pages.indexOf(&widgetOf(*this)), chronalt::forms::toQt(Value));
}
