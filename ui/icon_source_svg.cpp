#include <QCoreApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSvgRenderer>
#include <map>
#include <memory>
#include <utility>

#include "ui/icon_source.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitIconResources() { Q_INIT_RESOURCE(hidenooks); }

namespace hn::ui {
namespace {

// One SVG resource, read once, and its renderings by size: each window given the icon asks for
// the same few sizes again (for the window system's icon), on the way to its first paint.
class Picture {
public:
    explicit Picture(QString resource) : resource_(std::move(resource)) {}

    QSvgRenderer& Renderer() {
        // Owned by the application, so that it goes before the toolkit does.
        if (!renderer_) renderer_ = new QSvgRenderer(resource_, QCoreApplication::instance());
        return *renderer_;
    }

    QImage Drawn(const QSize& size) {
        QImage& image = drawn_[{size.width(), size.height()}];
        if (image.isNull()) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            Renderer().render(&painter, QRectF(QPointF(0, 0), size));
        }
        return image;
    }

private:
    QString resource_;
    QPointer<QSvgRenderer> renderer_;
    std::map<std::pair<int, int>, QImage> drawn_;
};

// Renders an SVG resource at the size asked for, when it is asked for: nothing is drawn at start-up
// that the window system does not request.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString resource)
        : picture_(std::make_shared<Picture>(std::move(resource))) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        picture_->Renderer().render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(picture_->Drawn(size));
    }
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }

private:
    std::shared_ptr<Picture> picture_;
};

}  // namespace

QIcon ResourceIcon(const char* name) {
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    return QIcon(new SvgIconEngine(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))));
}

}  // namespace hn::ui
