<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Camera</name>
    <message>
        <source>%1 不存在</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>%1 无法读取</source>
        <translation>%1 cannot be read</translation>
    </message>
</context>
<context>
    <name>Category</name>
    <message>
        <source>头饰</source>
        <translation>Headdress</translation>
    </message>
    <message>
        <source>Headdress</source>
        <translation>Headdress</translation>
    </message>
    <message>
        <source>发型</source>
        <translation>Hair style</translation>
    </message>
    <message>
        <source>Hair style</source>
        <translation>Hair style</translation>
    </message>
    <message>
        <source>眼镜</source>
        <translation>Glasses</translation>
    </message>
    <message>
        <source>Glasses</source>
        <translation>Glasses</translation>
    </message>
    <message>
        <source>耳坠</source>
        <translation>Ear drops</translation>
    </message>
    <message>
        <source>Ear drops</source>
        <translation>Ear drops</translation>
    </message>
    <message>
        <source>项链</source>
        <translation>Necklace</translation>
    </message>
    <message>
        <source>Necklace</source>
        <translation>Necklace</translation>
    </message>
    <message>
        <source>胸针</source>
        <translation>Brooch</translation>
    </message>
    <message>
        <source>Brooch</source>
        <translation>Brooch</translation>
    </message>
    <message>
        <source>领带</source>
        <translation>Necktie</translation>
    </message>
    <message>
        <source>Necktie</source>
        <translation>Necktie</translation>
    </message>
    <message>
        <source>备件包</source>
        <translation>Spare accessories</translation>
    </message>
    <message>
        <source>备件</source>
        <translation>Spare</translation>
    </message>
    <message>
        <source>Spare accessory</source>
        <translation>Spare accessory</translation>
    </message>
</context>
<context>
    <name>Platform</name>
    <message>
        <source>试戴单要打印，还是存为 PDF？</source>
        <translation>Print the sheet of looks, or save it as a PDF?</translation>
    </message>
    <message>
        <source>打印…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>存为 PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ProgramRoots</name>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create the folder %1</translation>
    </message>
    <message>
        <source>无法复制示例相片到 %1</source>
        <translation>Cannot copy the sample photo to %1</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Tavix 形象设计 — 先试戴，再选购</source>
        <translation>Tavix looks — try it on, then choose</translation>
    </message>
    <message>
        <source>Tavix 精品饰品</source>
        <translation>Tavix fine accessories</translation>
    </message>
    <message>
        <source>Tavix 精品饰品 — 每一件都为你而选</source>
        <translation>Tavix fine accessories — each one chosen for you</translation>
    </message>
    <message>
        <source>Tavix 形象设计工作室</source>
        <translation>Tavix Look Design Studio</translation>
    </message>
    <message>
        <source>电话：010-5555-0100</source>
        <translation>Tel: 010-5555-0100</translation>
    </message>
</context>
<context>
    <name>Sheet</name>
    <message>
        <source>（未选饰品）</source>
        <translation>(no items chosen)</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>类别</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>形象试戴单</source>
        <translation>Try-on sheet</translation>
    </message>
    <message>
        <source>会员：%1</source>
        <translation>Member: %1</translation>
    </message>
    <message>
        <source>日期：%1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>试戴效果</source>
        <translation>The look</translation>
    </message>
    <message>
        <source>原始相片</source>
        <translation>Original photo</translation>
    </message>
    <message>
        <source>所选饰品</source>
        <translation>Items chosen</translation>
    </message>
    <message>
        <source>造型 %1</source>
        <translation>Look %1</translation>
    </message>
</context>
<context>
    <name>TFrmAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>TFrmCamera</name>
    <message>
        <source>拍摄相片</source>
        <translation>Take a photo</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Take</translation>
    </message>
    <message>
        <source>重拍</source>
        <translation>Retake</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>没有找到摄像头。</source>
        <translation>No camera was found.</translation>
    </message>
    <message>
        <source>正在打开摄像头…</source>
        <translation>Opening the camera…</translation>
    </message>
    <message>
        <source>拍照失败，请重试。</source>
        <translation>The photo could not be taken. Please try again.</translation>
    </message>
    <message>
        <source>满意请点“使用”，不满意请点“重拍”。</source>
        <translation>Click “Keep” if you like it, “Retake” if not.</translation>
    </message>
    <message>
        <source>摄像头无法打开，可能正被其他程序使用。</source>
        <translation>The camera cannot be opened; another program may be using it.</translation>
    </message>
    <message>
        <source>摄像头已断开。</source>
        <translation>The camera was disconnected.</translation>
    </message>
    <message>
        <source>摄像头没有响应。</source>
        <translation>The camera does not respond.</translation>
    </message>
    <message>
        <source>相片无法保存：%1</source>
        <translation>The photo cannot be saved: %1</translation>
    </message>
    <message>
        <source>视频文件无法播放：%1</source>
        <translation>The video file cannot be played: %1</translation>
    </message>
    <message>
        <source>饰品跟随脸部</source>
        <translation>Items follow the face</translation>
    </message>
    <message>
        <source>镜像显示</source>
        <translation>Mirrored display</translation>
    </message>
    <message>
        <source>未找到人脸，饰品已隐藏。</source>
        <translation>No face found: the items are hidden.</translation>
    </message>
</context>
<context>
    <name>TFrmCompare</name>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>从对比中移除这个造型</source>
        <translation>Remove this look from the comparison</translation>
    </message>
    <message>
        <source>造型 %1</source>
        <translation>Look %1</translation>
    </message>
    <message>
        <source>对比造型</source>
        <translation>Compare looks</translation>
    </message>
    <message>
        <source>还没有保留的造型。用“保留造型”按钮把当前造型放进对比。</source>
        <translation>No looks kept yet. Use the “Keep this look” button to put the current look into the comparison.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TFrmTavix</name>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>选择图层</source>
        <translation>Choose layer</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>我的相册</source>
        <translation>My album</translation>
    </message>
    <message>
        <source>正面</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>侧面</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>后面</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>快速打开</source>
        <translation>Quick open</translation>
    </message>
    <message>
        <source>快速缩小</source>
        <translation>Quick zoom out</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>快速放大</source>
        <translation>Quick zoom in</translation>
    </message>
    <message>
        <source>显示/隐藏</source>
        <translation>Show/hide</translation>
    </message>
    <message>
        <source>保存相片</source>
        <translation>Save photo</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>翻转</source>
        <translation>Flip</translation>
    </message>
    <message>
        <source>顺时针</source>
        <translation>Clockwise</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>按住查看原相片</source>
        <translation>Hold to see the photo alone</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>相片</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>没有%1的相片！</source>
        <translation>There is no photo of %1!</translation>
    </message>
    <message>
        <source>逆时针</source>
        <translation>Counter-clockwise</translation>
    </message>
    <message>
        <source>相片保存成功，是否浏览？</source>
        <translation>The photo was saved. Open it?</translation>
    </message>
    <message>
        <source>局部</source>
        <translation>Stage</translation>
    </message>
    <message>
        <source>打印试戴单</source>
        <translation>Print the sheet of looks</translation>
    </message>
    <message>
        <source>拍摄相片</source>
        <translation>Take a photo</translation>
    </message>
    <message>
        <source>试戴单保存成功，是否浏览？</source>
        <translation>The sheet was saved. Open it?</translation>
    </message>
    <message>
        <source>贴合脸部不可用：请安装 libdlib-data 软件包（人脸模型）</source>
        <translation>Fitting to the face is unavailable: install the libdlib-data package (the face model)</translation>
    </message>
    <message>
        <source>贴合脸部不可用：人脸模型文件无法读取</source>
        <translation>Fitting to the face is unavailable: the face model file cannot be read</translation>
    </message>
    <message>
        <source>贴合脸部：正在载入人脸模型…</source>
        <translation>Fit to the face: loading the face model…</translation>
    </message>
    <message>
        <source>贴合脸部：没有相片</source>
        <translation>Fit to the face: no photo</translation>
    </message>
    <message>
        <source>贴合脸部：正在分析相片…</source>
        <translation>Fit to the face: analysing the photo…</translation>
    </message>
    <message>
        <source>贴合脸部：把饰品戴到脸上</source>
        <translation>Fit to the face: put the items on the face</translation>
    </message>
    <message>
        <source>贴合脸部：相片中未找到人脸</source>
        <translation>Fit to the face: no face found in the photo</translation>
    </message>
    <message>
        <source>选用饰品时自动贴合脸部：已开启</source>
        <translation>Fit each item to the face as it is applied: on</translation>
    </message>
    <message>
        <source>选用饰品时自动贴合脸部：已关闭</source>
        <translation>Fit each item to the face as it is applied: off</translation>
    </message>
    <message>
        <source>请稍候…</source>
        <translation>One moment…</translation>
    </message>
    <message>
        <source>未找到人脸</source>
        <translation>No face found</translation>
    </message>
    <message>
        <source>无法打开 %1：只能打开本机上的相片。</source>
        <translation>Cannot open %1: only photos on this computer can be opened.</translation>
    </message>
    <message>
        <source>无法打开 %1：地址中含有控制字符。</source>
        <translation>Cannot open %1: the address contains control characters.</translation>
    </message>
    <message>
        <source>保留造型</source>
        <translation>Keep this look</translation>
    </message>
    <message>
        <source>对比造型</source>
        <translation>Compare looks</translation>
    </message>
    <message>
        <source>替换造型 %1</source>
        <translation>Replace look %1</translation>
    </message>
    <message>
        <source>已保留四个造型。这个造型替换哪一个？</source>
        <translation>Four looks are kept already. Which one does this look replace?</translation>
    </message>
    <message>
        <source>顾客的造型</source>
        <translation>The customer&apos;s looks</translation>
    </message>
    <message>
        <source>单击打开，右键删除</source>
        <translation>Click to open, right-click to delete</translation>
    </message>
    <message>
        <source>日期不明</source>
        <translation>Date unknown</translation>
    </message>
    <message>
        <source>舞台上还没有顾客的相片。</source>
        <translation>No customer&apos;s photo is on the stage yet.</translation>
    </message>
    <message>
        <source>%1 还没有保存过造型。</source>
        <translation>%1 has no saved looks yet.</translation>
    </message>
    <message>
        <source>删除 %1 保存的造型 %2？保存的相片 %3 会保留。</source>
        <translation>Delete the look %2 saved on %1? The saved photo %3 stays.</translation>
    </message>
    <message>
        <source>删除造型</source>
        <translation>Delete the look</translation>
    </message>
    <message>
        <source>无法删除造型 %1。</source>
        <translation>Cannot delete the look %1.</translation>
    </message>
    <message>
        <source>无法打开 %1：只能打开 BMP 和 JPEG 相片以及试戴文件（.look）。</source>
        <translation>Cannot open %1: only BMP and JPEG photos and look files (.look) can be opened.</translation>
    </message>
    <message>
        <source>相片已保存为 %1，但试戴文件 %2 没有保存：%3</source>
        <translation>The photo was saved as %1, but its look file %2 was not saved: %3</translation>
    </message>
</context>
<context>
    <name>TFrmView</name>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>品 牌</source>
        <translation>Brand</translation>
    </message>
    <message>
        <source>款式：</source>
        <translation>Style:</translation>
    </message>
    <message>
        <source>材质：</source>
        <translation>Make:</translation>
    </message>
    <message>
        <source>说明：</source>
        <translation>Note:</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
</context>
</TS>
