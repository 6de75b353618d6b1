#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// Shows one page at a time. A new page can slide in from the leading or the trailing edge
// while the old one slides out to the other edge, both fading, or simply cross-fade with the
// old one; the pages are clipped to this widget and the old page is destroyed when it has
// left. The height follows the current page; a page is never shorter than this widget.
class SlidingPages : public QWidget {
    Q_OBJECT
public:
    enum class Edge { leading, trailing };
    static constexpr int slideDurationMs = 240;

    explicit SlidingPages(QWidget* parent = nullptr);

    // Takes the page; without an edge it replaces the current page at once.
    void setPage(QWidget* page, std::optional<Edge> enterFrom);
    // Takes the page, fading it in over the current one, which fades out.
    void fadeTo(QWidget* page, int duration);
    QWidget* page() const { return m_page; }
    bool isSliding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Motion { slide, fade };
    void replacePage(QWidget* page, bool animated, Motion motion, int duration);
    int pageHeight(QWidget* page, int width) const;
    void layoutPages();
    void finishSlide();

    QPointer<QWidget> m_page;
    QPointer<QWidget> m_leaving;
    Edge m_enterFrom = Edge::trailing;
    Motion m_motion = Motion::slide;
    qreal m_progress = 1.0;
    QVariantAnimation* m_animation;
};
