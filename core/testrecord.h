#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

// One finished photo-refraction screening. Every field is text; nothing here parses the values.
//
// Its history line is
// "name,gender,birth|time,rSph,rCyl,rAxis,lSph,lCyl,lAxis,ipd,judgement,video,shot,remarks" with every field
// escaped (backslash, "|", ",", line feed, carriage return) and the three optional fields written as "N/A"
// when empty.
class TestRecord
{
public:
    QString userName;
    QString gender; // "Male" or "Female"
    QString birthDate; // "yyyy-MM-dd"
    QString testTime; // "yyyy-MM-dd hh:mm", the sort key of the history
    QString rightSphere;
    QString rightCylinder;
    QString rightAxis;
    QString leftSphere;
    QString leftCylinder;
    QString leftAxis;
    QString ipd;
    QString judgement; // "Pass" or "Refer"
    QString videoPath;
    QString screenshotPath;
    QString remarks;

    static QString escapeField(const QString &text);
    static QString unescapeField(const QString &text);
    static QString unescapeField(QStringView text);

    // The history line without its line feed.
    QString toLine() const;
    // Parses one line without its line end. A line it cannot use gives a record that isValid()
    // rejects, after a warning (warn = false leaves it out, for a caller that reports the line
    // itself).
    static TestRecord fromLine(const QString &line);
    static TestRecord fromLine(QStringView line, bool warn = true);

    // A line as it goes into the log: at most the first logTextLimit characters, and how many
    // there were in all when it is longer. A broken file can hold a line of megabytes.
    static constexpr int logTextLimit = 200;
    static QString logText(QStringView line);

    // userName, gender, birthDate and testTime are all non-empty.
    bool isValid() const;

    // Records with equal keys belong to the same person: name, "|", birth date.
    QString userKey() const;
    bool isSameUser(const TestRecord &other) const
    {
        return userName == other.userName && birthDate == other.birthDate;
    }

    bool operator==(const TestRecord &other) const;
    bool operator!=(const TestRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(TestRecord)
