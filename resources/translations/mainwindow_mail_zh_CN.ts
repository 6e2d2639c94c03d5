<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainDialog</name>
    <message>
        <source>Email is being sent, please wait</source>
        <translation>邮件正在发送，请稍候</translation>
    </message>
    <message>
        <source>Email sending feature is not enabled, please enable it in settings</source>
        <translation>邮件发送功能未开启，请在设置中开启</translation>
    </message>
    <message>
        <source>Recipient email address is not set, please configure it in settings</source>
        <translation>未设置收件人邮箱，请在设置中配置</translation>
    </message>
    <message>
        <source>Invalid Email</source>
        <translation>邮箱无效</translation>
    </message>
    <message>
        <source>Please enter a valid email address in settings</source>
        <translation>请在设置中输入有效的邮箱地址</translation>
    </message>
    <message>
        <source>Please enter a valid email address</source>
        <translation>请输入有效的邮箱地址</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Failed to generate PDF report</source>
        <translation>生成PDF报告失败</translation>
    </message>
    <message>
        <source>Test results have been sent to your email</source>
        <translation>测试结果已发送到您的邮箱</translation>
    </message>
    <message>
        <source>Email sending failed: %1</source>
        <translation>邮件发送失败：%1</translation>
    </message>
    <message>
        <source>Email not sent:
%1</source>
        <translation>邮件未发送：
%1</translation>
    </message>
    <message>
        <source>Emails not sent:
%1</source>
        <translation>以下邮件未发送：
%1</translation>
    </message>
    <message>
        <source>Please select records to send</source>
        <translation>请选择要发送的记录</translation>
    </message>
    <message>
        <source>No test records found for the following users:
%1</source>
        <translation>以下用户没有测试记录：
%1</translation>
    </message>
    <message>
        <source>Please enter recipient email address</source>
        <translation>请输入收件人邮箱地址</translation>
    </message>
    <message>
        <source>Partial failure</source>
        <translation>部分失败</translation>
    </message>
    <message>
        <source>Sent %1 records successfully, %2 failed
Failed records: %3
%4</source>
        <translation>成功发送 %1 条记录，%2 条失败
失败记录：%3
%4</translation>
    </message>
    <message>
        <source>Successfully sent %1 records</source>
        <translation>成功发送 %1 条记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Info</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Not confirmed</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>The mail server did not confirm the mail of %1 records; it may still arrive. Check the mailbox before sending them again.
Records: %2</source>
        <translation>邮件服务器未确认这 %1 条记录的邮件；邮件可能仍会送达。再次发送前请先查看邮箱。
记录：%2</translation>
    </message>
    <message numerus="yes">
        <source> and %n more</source>
        <translation>
            <numerusform>，另有 %n 人</numerusform>
        </translation>
    </message>
</context>
</TS>
