<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="14"/>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="46"/>
        <source>v0.0.4</source>
        <translation>v0.0.4</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="331"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="31"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="93"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="149"/>
        <source>Please enter your name</source>
        <translation>请输入你的名字</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="440"/>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="460"/>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="532"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="94"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="164"/>
        <source>Year-Month-Date</source>
        <translation>年-月-日</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="556"/>
        <location filename="../../mainwindow/maindialog.ui" line="574"/>
        <location filename="../../mainwindow/maindialog.ui" line="2328"/>
        <location filename="../../mainwindow/maindialog.ui" line="2459"/>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="591"/>
        <source>Birthday</source>
        <translation>生日</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="618"/>
        <source>Refer</source>
        <translation>转诊</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="660"/>
        <location filename="../../mainwindow/maindialog.ui" line="720"/>
        <source>SPHR</source>
        <translation>SPHR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="680"/>
        <location filename="../../mainwindow/maindialog.ui" line="740"/>
        <location filename="../../mainwindow/maindialog.ui" line="3946"/>
        <location filename="../../mainwindow/maindialog.ui" line="3998"/>
        <source>SPH</source>
        <translation>SPH</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="780"/>
        <source>CYLR</source>
        <translation>CYLR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="800"/>
        <location filename="../../mainwindow/maindialog.ui" line="860"/>
        <location filename="../../mainwindow/maindialog.ui" line="3972"/>
        <location filename="../../mainwindow/maindialog.ui" line="4024"/>
        <source>CYL</source>
        <translation>CYL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="840"/>
        <source>CYLL</source>
        <translation>CYLL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="878"/>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="898"/>
        <source>IPD</source>
        <translation>IPD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="918"/>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="938"/>
        <location filename="../../mainwindow/maindialog.ui" line="4207"/>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="958"/>
        <location filename="../../mainwindow/maindialog.ui" line="3894"/>
        <source>OD</source>
        <translation>OD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="978"/>
        <location filename="../../mainwindow/maindialog.ui" line="3920"/>
        <source>OS</source>
        <translation>OS</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1024"/>
        <location filename="../../mainwindow/maindialog.ui" line="4129"/>
        <location filename="../../mainwindow/maindialog.ui" line="5980"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1160"/>
        <source>AXISR</source>
        <translation>AXISR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1180"/>
        <location filename="../../mainwindow/maindialog.ui" line="1243"/>
        <location filename="../../mainwindow/maindialog.ui" line="4155"/>
        <location filename="../../mainwindow/maindialog.ui" line="4181"/>
        <source>AXIS</source>
        <translation>AXIS</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1223"/>
        <source>AXISL</source>
        <translation>AXISL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1382"/>
        <source>Wi-Fi</source>
        <translation>无线网络</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1454"/>
        <source>Factory Settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1542"/>
        <source>Screen Timeout</source>
        <translation>屏幕时间</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1614"/>
        <source>Referral</source>
        <translation>转诊标准</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1686"/>
        <source>Time Zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1758"/>
        <source>System Update</source>
        <translation>系统更新</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1830"/>
        <source>Machine ID</source>
        <translation>机器ID</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1902"/>
        <source>Region</source>
        <translation>区域设置</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1977"/>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2030"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2245"/>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2351"/>
        <location filename="../../mainwindow/maindialog.ui" line="2482"/>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2373"/>
        <location filename="../../mainwindow/maindialog.ui" line="2504"/>
        <location filename="../../mainwindow/maindialog.ui" line="5953"/>
        <location filename="../../mainwindow/maindialog.ui" line="6131"/>
        <location filename="../../mainwindow/maindialog.ui" line="6326"/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2393"/>
        <source>Pitch Calibration</source>
        <translation>倾角校准</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2413"/>
        <source>Sensor Calibration</source>
        <translation>传感器校准</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2433"/>
        <source>Distance Calibration</source>
        <translation>测距校准</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2524"/>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2544"/>
        <source>Email Address</source>
        <translation>邮箱地址</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2564"/>
        <source>Video Export</source>
        <translation>视频导出</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2694"/>
        <location filename="../../mainwindow/maindialog.ui" line="3073"/>
        <location filename="../../mainwindow/maindialog.ui" line="3448"/>
        <location filename="../../mainwindow/maindialog.ui" line="5745"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="265"/>
        <source>Arnold</source>
        <translation>Arnold</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2776"/>
        <location filename="../../mainwindow/maindialog.ui" line="3237"/>
        <location filename="../../mainwindow/maindialog.ui" line="3741"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="275"/>
        <source>Arthur2</source>
        <translation>Arthur2</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2858"/>
        <location filename="../../mainwindow/maindialog.ui" line="3155"/>
        <location filename="../../mainwindow/maindialog.ui" line="3659"/>
        <source>Matta/Silbert</source>
        <translation>Matta/Silbert</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2955"/>
        <source>sensitivity: 98% specificity: 68%</source>
        <translation>敏感性: 98%  特异性: 68%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2972"/>
        <source>Indication of source: J AAPOS. 2008; 12:490-492</source>
        <translation>来源说明：J AAPOS. 2008; 12:490-492</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2989"/>
        <source>In regions/countries where these is universal healthcare, you can choose</source>
        <translation>在那些实行全民医疗保障的地区/国家，您可以选择。优化灵敏度</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3006"/>
        <source>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </source>
        <translation>可能是有益的，以便更多的儿童接受眼科护理，且很少有问题被</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3023"/>
        <source>more children enter into optometry care and few problems are missed.</source>
        <translation>遗漏。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3334"/>
        <source>sensitivity: 73% specificity: 92%</source>
        <translation>灵敏度：73% 特异度：92%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3351"/>
        <source>Indication of source: J AAPOS. 2011; 15:551-555</source>
        <translation>来源说明：J AAPOS. 2011; 15:551-555</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3368"/>
        <source>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</source>
        <translation>在资源匮乏的地区，您可以选择Arthur2。为了最大限度地减少</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3385"/>
        <source>It may be more cost effective to target high specificity to minimize</source>
        <translation>误诊，可能更具成本效益的方法是将诊断重点放在高特异性上。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3402"/>
        <source>false referrals.</source>
        <translation> </translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3548"/>
        <source>sensitivity: 92% specificity: 90%</source>
        <translation>灵敏度：92% 特异度: 90%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3565"/>
        <source>Indication of source: https://doi.org/10.2147/OPTH.S342666</source>
        <translation>来源说明：https://doi.org/10.2147/OPTH.S342666</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3582"/>
        <source>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </source>
        <translation>在最大化最新AAPOS的敏感性和特异性方面最为擅长的转诊标准。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3599"/>
        <source>referral criteria.You can choose “Arnold” for routine check.</source>
        <translation>您可以选择“Arnold”进行常规检查。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3868"/>
        <location filename="../../mainwindow/maindialog.ui" line="4355"/>
        <location filename="../../mainwindow/maindialog.ui" line="4411"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4050"/>
        <source>Screening
results</source>
        <translation>筛查结果</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4277"/>
        <source>ChangeTime Zone</source>
        <translation>修改时区</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4297"/>
        <source>Select the time zone where the device is located</source>
        <translation>选择设备所在的时区</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4375"/>
        <location filename="../../mainwindow/maindialog.ui" line="4448"/>
        <source>Zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4561"/>
        <location filename="../../mainwindow/maindialog.ui" line="4742"/>
        <source>1 Minute</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4608"/>
        <source>ScreenTimeout</source>
        <translation>屏幕时间</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4647"/>
        <source>Auto-Poweroff</source>
        <translation>自动关机</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4686"/>
        <source>Auto-Timeout</source>
        <translation>自动熄屏</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4706"/>
        <source>Choose the auto timeout and auto power off time you desire.</source>
        <translation>选择您所需的自动熄屏时间和自动关机时间</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4862"/>
        <source>Select a printer or enter its ID</source>
        <translation>选择打印机或手动输入序列号</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4887"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="186"/>
        <source>Select or enter ID</source>
        <translation>选择或输入序列号</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4920"/>
        <source>Print Test Page</source>
        <translation>打印测试页</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4944"/>
        <source>BT Printer</source>
        <translation>蓝牙打印机</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4965"/>
        <source>Search Printer</source>
        <translation>搜索打印机</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5062"/>
        <source>Product Model: 7P-Q44</source>
        <translation>产品型号： 7P-Q44</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5083"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5227"/>
        <source>America</source>
        <translation>美国</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5249"/>
        <source>India</source>
        <translation>印度</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5271"/>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5288"/>
        <source>Select Server</source>
        <translation>选择服务器</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5410"/>
        <source>Select Language</source>
        <translation>选择语言</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5511"/>
        <source>Extended Functions</source>
        <translation>扩展功能</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5583"/>
        <source>Color Vision</source>
        <translation>色觉检测</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5653"/>
        <source>Naked-Eye Acuity</source>
        <translation>裸眼视力</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5723"/>
        <source>Contrast Sensitivity</source>
        <translation>对比敏感度</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5834"/>
        <source>Select Wi-Fi</source>
        <translation>选择无线网络</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5997"/>
        <source>Exp</source>
        <translation>曝光</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6021"/>
        <location filename="../../mainwindow/maindialog.ui" line="6068"/>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6044"/>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6091"/>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6111"/>
        <source>Brightness </source>
        <translation>亮度 </translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6286"/>
        <source>AUTO OFF</source>
        <translation>手动</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_sensors.cpp" line="180"/>
        <source>AUTO ON</source>
        <translation>自动</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6303"/>
        <source>Pitch</source>
        <translation>倾角</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="218"/>
        <source>Product Model: %1</source>
        <translation>产品型号： %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="220"/>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="105"/>
        <source>User Name cannot be empty!</source>
        <translation>用户名不能为空！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="108"/>
        <source>Network is not ready!</source>
        <translation>网络未就绪！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="111"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="178"/>
        <source>Date is not valid!</source>
        <translation>日期无效！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="116"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="178"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="223"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="143"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="241"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="306"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="310"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="213"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="289"/>
        <source>Please Input Email</source>
        <translation>请输入邮箱</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="223"/>
        <source>Email is not valid!</source>
        <translation>邮箱地址无效！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <source>Low Battery</source>
        <translation>电量低</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <source>20% battery remaining</source>
        <translation>剩余电量 20%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <source>Power Off</source>
        <translation>关机</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="251"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="251"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="154"/>
        <source>Searching...</source>
        <translation>搜索中...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="241"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="306"/>
        <source>No Record Selected</source>
        <translation>未选择记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="250"/>
        <source>Delete Records</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="250"/>
        <source>Delete %1 user(s) and all records?</source>
        <translation>删除 %1 位用户及其全部记录？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="310"/>
        <source>Please select ONE record</source>
        <translation>请只选择一条记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <source>Invalid record selection</source>
        <translation>记录选择无效</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <source>Selected record is invalid</source>
        <translation>所选记录无效</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <source>User name is empty</source>
        <translation>用户名为空</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <source>Birth date is empty</source>
        <translation>出生日期为空</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>Cannot open invalid record</source>
        <translation>无法打开无效记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="270"/>
        <source>Matta</source>
        <translation>Matta</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>Restore</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Cancel Upload?</source>
        <translation>取消上传？</translation>
    </message>
    <message>
        <source>Cancel Printing?</source>
        <translation>取消打印？</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Upload Failed</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <source>WiFi disconnected</source>
        <translation>WiFi已断开</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="185"/>
        <source>Search Error</source>
        <translation>搜索错误</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="186"/>
        <source>Failed to search records. Please try again.</source>
        <translation>搜索记录失败，请重试。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="187"/>
        <source>Failed to search records: %1</source>
        <translation>搜索记录失败：%1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="188"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="283"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="425"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="436"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="282"/>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="282"/>
        <source>Deleted %1 record(s) successfully</source>
        <translation>已成功删除 %1 条记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="424"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="432"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <source>Failed to delete records</source>
        <translation>删除记录失败</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="424"/>
        <source>No test records found for this user</source>
        <translation>未找到该用户的检测记录</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="434"/>
        <source>Failed to load user records. Please try again.</source>
        <translation>加载用户记录失败，请重试。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="435"/>
        <source>Failed to load user records: %1</source>
        <translation>加载用户记录失败：%1</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <source>Connect to the unsafe network?</source>
        <translation>连接到不安全的网络？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Connect to Network</source>
        <translation>连接网络</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete Failed!</source>
        <translation>删除失败！</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Wrong Password!</source>
        <translation>密码错误！</translation>
    </message>
    <message>
        <source>Connect Failed!</source>
        <translation>连接失败！</translation>
    </message>
</context>
</TS>
