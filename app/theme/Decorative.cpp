/*
 * Hides decorative widgets from assistive technology. A widget is flagged with a dynamic property,
 * and an accessibility factory, installed on first use, answers for flagged widgets with an
 * interface that has no role and no text and is invisible and not focusable. For any other object
 * the factory returns nullptr, so the default interfaces apply.
 */
#include "Decorative.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const decorativeProperty = "tuckeryDecorative";

class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return QString(); }
};

QAccessibleInterface* decorativeFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(decorativeProperty).toBool())
        return new DecorativeAccessible(widget);
    return nullptr;
}

} // namespace

void markDecorative(QWidget* widget)
{
    // The static's initialiser runs only on the first call, so marking many widgets installs the
    // factory just once.
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(decorativeProperty, true);
    widget->setFocusPolicy(Qt::NoFocus);
}

bool isDecorative(const QWidget* widget)
{
    return widget->property(decorativeProperty).toBool();
}
