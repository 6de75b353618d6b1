/*
 * Keeps the application appearance and per-root appearances, the latter stored as a dynamic
 * property on root widgets, and tells widget trees when they change. appearanceOf walks up to the
 * nearest widget carrying the property, else uses the application value. setAppearance stores the
 * property and a palette on the root, then sends the custom event to it and every descendant.
 * setApplicationAppearance notifies only windows without their own property, since themed roots do
 * not follow it.
 */
#include "Theme.h"

#include "UserDefaults.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

const char* const appearanceProperty = "tuckeryAppearance";

AppAppearance& applicationValue()
{
    // Black until setApplicationAppearance is first called.
    static AppAppearance value = AppAppearance::black;
    return value;
}

void notifyTree(QWidget* root)
{
    QEvent event(Theme::appearanceChangeEvent());
    QCoreApplication::sendEvent(root, &event);
    root->update();
    // findChildren is recursive, so every descendant gets the event directly, each with its own
    // event object.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        QEvent childEvent(Theme::appearanceChangeEvent());
        QCoreApplication::sendEvent(child, &childEvent);
        child->update();
    }
}

} // namespace

namespace Theme {

QEvent::Type appearanceChangeEvent()
{
    // Registered on the first call only; every later call returns the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QFont font(qreal pixelSize, QFont::Weight weight, qreal tracking)
{
    QFont f;
    f.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    // Pixel sizes round to the nearest whole pixel, at least 1: 12.6 becomes 13 and 0.2 becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void setApplicationAppearance(AppAppearance appearance)
{
    applicationValue() = appearance;
    // Without a QApplication only the stored value changes.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Fusion is installed only when another style is active, so repeated calls do not reset
        // the style.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(fusion);
        }
        QApplication::setFont(font(13));
        QApplication::setPalette(Palette::qtPalette(appearance));
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (!window->property(appearanceProperty).isValid())
                notifyTree(window);
        }
    }
}

AppAppearance applicationAppearance()
{
    return applicationValue();
}

AppAppearance appearanceOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(appearanceProperty);
        if (value.isValid())
            return AppAppearance::fromStored(value.toString());
    }
    return applicationValue();
}

void setAppearance(QWidget* root, AppAppearance appearance)
{
    root->setProperty(appearanceProperty, appearance.rawValue());
    root->setPalette(Palette::qtPalette(appearance));
    // Windows fill their background from the new palette; other roots keep their current setting.
    root->setAutoFillBackground(root->isWindow() || root->autoFillBackground());
    notifyTree(root);
}

void tuckleAppearance(QWidget* root, UserDefaults& defaults)
{
    setAppearance(root, AppAppearance::saved(defaults));
    // The QPointer lets the slot skip a destroyed store, and with root as the connection's context
    // the connection ends when root is destroyed.
    QPointer<UserDefaults> store(&defaults);
    QObject::connect(&defaults, &UserDefaults::changed, root, [root, store](const QString& key) {
        if (key == AppAppearance::settingKey && store)
            setAppearance(root, AppAppearance::saved(*store));
    });
}

QString plainToolTip(const QString& text)
{
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace Theme
