#include "views/qt/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

#include <memory>
#include <utility>
#include <vector>

namespace qtview {

namespace {

// A reader of the file as an icon family and nothing else: named and not
// guessed, Qt loads the icns plugin alone rather than every image plugin.
std::unique_ptr<QImageReader> FamilyReader(QIODevice* device) {
    auto reader = std::make_unique<QImageReader>(device, "icns");
    reader->setAutoDetectImageFormat(false);
    return reader;
}

bool IsJpeg2000(QByteArrayView data) {
    return data.startsWith(QByteArrayView("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
           data.startsWith(QByteArrayView("\xFF\x4F\xFF\x51", 4));
}

// The family without its images in JPEG 2000 (and without its table of
// contents, which would name them). Qt decodes no JPEG 2000: its icns reader
// hands such an image to every image plugin in turn, loading them all and
// their libraries, to fail. A family that is not well formed is left as it
// is, for the reader to refuse.
QByteArray WithoutJpeg2000(const QByteArray& family) {
    constexpr qsizetype kHeader = 8; // type and length, of the family and of each element
    if (family.size() < kHeader || !family.startsWith("icns"))
        return family;
    QByteArray kept = family.left(kHeader);
    for (qsizetype at = kHeader; at < family.size();) {
        if (family.size() - at < kHeader)
            return family;
        const auto length = qsizetype(qFromBigEndian<quint32>(family.constData() + at + 4));
        if (length < kHeader || length > family.size() - at)
            return family;
        const QByteArrayView element(family.constData() + at, length);
        if (!element.startsWith("TOC ") && !IsJpeg2000(element.sliced(kHeader)))
            kept.append(element);
        at += length;
    }
    qToBigEndian(quint32(kept.size()), kept.data() + 4);
    return kept;
}

// The icon of an icon family file, read by the icns reader alone. Nothing is
// decoded until the icon is first drawn.
class IconFamilyEngine final : public QIconEngine {
  public:
    explicit IconFamilyEngine(QString path) : path_(std::move(path)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        const QSize wanted = size * scale;
        QPixmap image = Image(wanted);
        if (image.isNull() || image.size() == wanted)
            return image;
        return image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const QPixmap& image : Images())
            sizes.append(image.size());
        return sizes;
    }
    QIconEngine* clone() const override { return new IconFamilyEngine(*this); }
    QString key() const override { return QStringLiteral("IconFamilyEngine"); }

    // Whether the file holds images, from its header alone.
    bool Readable() const {
        QFile file(path_);
        auto reader = FamilyReader(&file);
        return reader->canRead() && reader->imageCount() > 0;
    }

  private:
    // The family's images, decoded when the icon is first drawn. (The icns
    // reader tells an image's size only by decoding it.)
    const std::vector<QPixmap>& Images() {
        if (!decoded_) {
            decoded_ = true;
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly))
                return images_;
            QByteArray family = WithoutJpeg2000(file.readAll());
            QBuffer buffer(&family);
            auto reader = FamilyReader(&buffer);
            for (int i = 0; reader->canRead() && i < reader->imageCount(); ++i) {
                QImage image;
                if (reader->jumpToImage(i) && reader->read(&image))
                    images_.push_back(QPixmap::fromImage(std::move(image)));
            }
        }
        return images_;
    }

    // The image that suits wanted best: the smallest at least as large, or
    // else the largest.
    QPixmap Image(const QSize& wanted) {
        const QPixmap* best = nullptr;
        auto fits = [&](const QPixmap& image) {
            return image.width() >= wanted.width() && image.height() >= wanted.height();
        };
        auto area = [](const QPixmap& image) { return qint64(image.width()) * image.height(); };
        for (const QPixmap& image : Images()) {
            if (best == nullptr || (fits(image) && (!fits(*best) || area(image) < area(*best))) ||
                (!fits(image) && !fits(*best) && area(image) > area(*best)))
                best = &image;
        }
        return best != nullptr ? *best : QPixmap();
    }

    QString path_;
    bool decoded_ = false;
    std::vector<QPixmap> images_;
};

} // namespace

QIcon IconFromFile(const std::string& path) {
    auto engine = std::make_unique<IconFamilyEngine>(QString::fromStdString(path));
    if (!engine->Readable())
        return QIcon();
    return QIcon(engine.release());
}

} // namespace qtview
