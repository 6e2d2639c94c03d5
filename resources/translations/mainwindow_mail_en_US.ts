<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainDialog</name>
    <message>
        <source>Email is being sent, please wait</source>
        <translation>Email is being sent, please wait</translation>
    </message>
    <message>
        <source>Email sending feature is not enabled, please enable it in settings</source>
        <translation>Email sending feature is not enabled, please enable it in settings</translation>
    </message>
    <message>
        <source>Recipient email address is not set, please configure it in settings</source>
        <translation>Recipient email address is not set, please configure it in settings</translation>
    </message>
    <message>
        <source>Invalid Email</source>
        <translation>Invalid Email</translation>
    </message>
    <message>
        <source>Please enter a valid email address in settings</source>
        <translation>Please enter a valid email address in settings</translation>
    </message>
    <message>
        <source>Please enter a valid email address</source>
        <translation>Please enter a valid email address</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Failed to generate PDF report</source>
        <translation>Failed to generate PDF report</translation>
    </message>
    <message>
        <source>Test results have been sent to your email</source>
        <translation>Test results have been sent to your email</translation>
    </message>
    <message>
        <source>Email sending failed: %1</source>
        <translation>Email sending failed: %1</translation>
    </message>
    <message>
        <source>Email not sent:
%1</source>
        <translation>Email not sent:
%1</translation>
    </message>
    <message>
        <source>Emails not sent:
%1</source>
        <translation>Emails not sent:
%1</translation>
    </message>
    <message>
        <source>Please select records to send</source>
        <translation>Please select records to send</translation>
    </message>
    <message>
        <source>No test records found for the following users:
%1</source>
        <translation>No test records found for the following users:
%1</translation>
    </message>
    <message>
        <source>Please enter recipient email address</source>
        <translation>Please enter recipient email address</translation>
    </message>
    <message>
        <source>Partial failure</source>
        <translation>Partial failure</translation>
    </message>
    <message>
        <source>Sent %1 records successfully, %2 failed
Failed records: %3
%4</source>
        <translation>Sent %1 records successfully, %2 failed
Failed records: %3
%4</translation>
    </message>
    <message>
        <source>Successfully sent %1 records</source>
        <translation>Successfully sent %1 records</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Not confirmed</source>
        <translation>Not confirmed</translation>
    </message>
    <message>
        <source>The mail server did not confirm the mail of %1 records; it may still arrive. Check the mailbox before sending them again.
Records: %2</source>
        <translation>The mail server did not confirm the mail of %1 records; it may still arrive. Check the mailbox before sending them again.
Records: %2</translation>
    </message>
    <message numerus="yes">
        <source> and %n more</source>
        <translation>
            <numerusform> and %n more</numerusform>
            <numerusform> and %n more</numerusform>
        </translation>
    </message>
</context>
</TS>
