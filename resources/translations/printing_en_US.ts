<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Printer not connected</source>
        <translation>Printer not connected</translation>
    </message>
    <message>
        <source>Printer not ready</source>
        <translation>Printer not ready</translation>
    </message>
    <message>
        <source>Print failed, please retry</source>
        <translation>Print failed, please retry</translation>
    </message>
    <message>
        <source>Connection test failed</source>
        <translation>Connection test failed</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <source>Print successful</source>
        <translation>Print successful</translation>
    </message>
    <message>
        <source>Print failed with unknown error</source>
        <translation>Print failed with unknown error</translation>
    </message>
    <message>
        <source>Print request timeout</source>
        <translation>Print request timeout</translation>
    </message>
    <message>
        <source>Invalid server response (JSON parse error)</source>
        <translation>Invalid server response (JSON parse error)</translation>
    </message>
    <message>
        <source>Invalid server response format</source>
        <translation>Invalid server response format</translation>
    </message>
    <message>
        <source>Invalid server response (missing code)</source>
        <translation>Invalid server response (missing code)</translation>
    </message>
    <message>
        <source>Cloud printer is not configured</source>
        <translation>Cloud printer is not configured</translation>
    </message>
</context>
<context>
    <name>BtPrinterManager</name>
    <message>
        <source>Bluetooth scan failed</source>
        <translation>Bluetooth scan failed</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>Invalid device</source>
        <translation>Invalid device</translation>
    </message>
    <message>
        <source>Pairing failed</source>
        <translation>Pairing failed</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
</context>
</TS>
