<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Checking for updates...</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Current version is up to date</source>
        <translation>Current version is up to date</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>New version: %1
Update now?</source>
        <translation>New version: %1
Update now?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update failed, please try again later</source>
        <translation>Update failed, please try again later</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update complete, restarting...</source>
        <translation>Update complete, restarting...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Network error</source>
        <translation>Network error</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Cancel Download?</source>
        <translation>Cancel Download?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Download cancelled</source>
        <translation>Download cancelled</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgrader</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>New version available: %1</source>
        <translation>New version available: %1</translation>
    </message>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Current version is up to date</source>
        <translation>Current version is up to date</translation>
    </message>
</context>
<context>
    <name>QNetworkReplyHttpImpl</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Operation canceled</source>
        <translation>Operation canceled</translation>
    </message>
</context>
</TS>
