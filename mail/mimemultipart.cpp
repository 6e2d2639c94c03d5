/*
 * A multipart part whose prepare builds its body from its parts: each part follows a --boundary
 * line, and a closing --boundary-- line comes last. MimePart::prepare then adds the headers,
 * including the boundary parameter, in front of that body.
 */
#include "mimemultipart.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// Indexed by MultiPartType, so its order has to match the enum.
const QString typeNames[] = {
    QStringLiteral("multipart/mixed"),       QStringLiteral("multipart/digest"),
    QStringLiteral("multipart/alternative"), QStringLiteral("multipart/related"),
    QStringLiteral("multipart/report"),      QStringLiteral("multipart/signed"),
    QStringLiteral("multipart/encrypted"),
};

} // namespace

MimeMultiPart::MimeMultiPart(MultiPartType type)
    : m_type(type)
{
    m_contentType = typeNames[type];
    m_encoding = Encoding8Bit;
    // 16 random bytes: nested multiparts never share a boundary.
    quint32 seed[4];
    QRandomGenerator::global()->fillRange(seed);
    // The MD5 of the random seed gives 32 hex characters for the boundary.
    m_boundary = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(seed), sizeof seed),
                                 QCryptographicHash::Md5)
            .toHex());
}

void MimeMultiPart::setMimeType(MultiPartType type)
{
    m_type = type;
    m_contentType = typeNames[type];
}

void MimeMultiPart::prepare()
{
    m_content = "";
    const QByteArray boundary = m_boundary.toLatin1();
    for (MimePart *part : qAsConst(m_parts)) {
        m_content += "--" + boundary + "\r\n";
        // Each part is prepared afresh, so any change made since the last rendering shows.
        part->prepare();
        m_content += part->toString().toUtf8();
    }
    m_content += "--" + boundary + "--\r\n";
    MimePart::prepare();
}
