#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

// The scalable icon is drawn by whatever the desktop renders SVG with: Qt's own renderer, as
// KDE's menus do, and librsvg, which made the bitmaps shipped beside it. Both must show the
// same picture, so the SVG keeps to what Qt's renderer draws (no masks, no filters).
class tst_icons : public QObject
{
    Q_OBJECT
private slots:
    void qtDrawsTheBitmaps_data();
    void qtDrawsTheBitmaps();
};

void tst_icons::qtDrawsTheBitmaps_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

void tst_icons::qtDrawsTheBitmaps()
{
    QFETCH(int, size);
    QSvgRenderer svg(QStringLiteral(RESOURCES "/icons/velnora.svg"));
    QVERIFY(svg.isValid());
    QImage drawn(size, size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();

    QImage shipped(QStringLiteral(RESOURCES "/icons/velnora-%1.png").arg(size));
    QCOMPARE(shipped.size(), QSize(size, size));
    shipped = shipped.convertToFormat(QImage::Format_ARGB32);

    // Edges are smoothed a little differently by the two; a shape drawn or left out is not.
    double total = 0;
    int far = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = shipped.pixel(x, y);
            const int diff =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            total += diff;
            if (diff > 64)
                ++far;
        }
    }
    const double mean = total / (size * size);
    const double farShare = double(far) / (size * size);
    qDebug("size %d: mean difference %.2f, %.2f%% of pixels far apart", size, mean, farShare * 100);
    QVERIFY2(mean < 4, qPrintable(QString::number(mean)));
    QVERIFY2(farShare < 0.02, qPrintable(QString::number(farShare)));
}

QTEST_MAIN(tst_icons)
#include "tst_icons.moc"
