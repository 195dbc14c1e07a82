#pragma once

#include <QImage>
#include <QObject>

#include <optional>

namespace glanzer {

// The capture the program holds: what the viewer shows and what is saved, printed and mailed.
class CurrentCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The picture, when there is one.
    const std::optional<QImage>& picture() const { return m_picture; }
    bool isPresent() const { return m_picture.has_value(); }

    // Holds `picture`; a null picture (a read that failed) leaves no capture.
    void set(const QImage& picture);
    void clear();

signals:
    void changed();

private:
    std::optional<QImage> m_picture;
};

} // namespace glanzer
