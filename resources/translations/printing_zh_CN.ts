<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BluetoothPrinterService</name>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+147"/>
        <source>The printer could not be saved in the settings. The previous printer stays in effect.</source>
        <translation>无法在设置中保存打印机。之前的打印机仍然有效。</translation>
    </message>
</context>
<context>
    <name>BtPrinterManager</name>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+181"/>
        <location line="+178"/>
        <source>Bluetooth scan failed</source>
        <translation>蓝牙扫描失败</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="-37"/>
        <location filename="../../printing/btprintermanager.cpp" line="+12"/>
        <source>Please wait...</source>
        <translation>请稍候...</translation>
    </message>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+10"/>
        <source>Invalid device</source>
        <translation>设备无效</translation>
    </message>
    <message>
        <location line="+103"/>
        <location line="+17"/>
        <source>Pairing failed</source>
        <translation>配对失败</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+19"/>
        <location line="+18"/>
        <location line="+46"/>
        <source>Connection failed</source>
        <translation>连接失败</translation>
    </message>
</context>
<context>
    <name>QHttpNetworkConnection</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+367"/>
        <source>Connection closed</source>
        <translation>连接已关闭</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../printing/bluetoothprinter.cpp" line="+73"/>
        <source>Printer not connected</source>
        <translation>打印机未连接</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Printer not ready</source>
        <translation>打印机未就绪</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Sent to the printer; it may still be printing</source>
        <translation>已发送到打印机，可能仍在打印</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Printing stopped part-way; the printout may be incomplete</source>
        <translation>打印中途停止，打印内容可能不完整</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print failed, please retry</source>
        <translation>打印失败，请重试</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+96"/>
        <source>Connection test failed</source>
        <translation>连接测试失败</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+42"/>
        <source>Print successful</source>
        <translation>打印成功</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Print failed with unknown error</source>
        <translation>打印失败，未知错误</translation>
    </message>
    <message>
        <location line="-92"/>
        <source>Print request timeout</source>
        <translation>打印请求超时</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>Invalid server response (JSON parse error)</source>
        <translation>无效的服务器响应（JSON解析错误）</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+30"/>
        <location line="+15"/>
        <source>Invalid server response format</source>
        <translation>无效的服务器响应格式</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>Invalid server response (missing code)</source>
        <translation>无效的服务器响应（缺少代码）</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Cloud printer is not configured</source>
        <translation>云打印机未配置</translation>
    </message>
</context>
</TS>
